/*
 * Joins the copies of one logger's archives into a single table in time order. BuildLoggerSeries
 * groups the copies by deployment, takes from each copy the samples that better ones lack, cuts
 * the result to the window and sorts the deployments by their first time. AddColumns then merges
 * their columns and LayOutRuns turns their pieces into runs. From the sort on, a deployment's
 * index must not change, because the table's deployments, column maps and runs all refer to it. No
 * samples are copied: pieces point into the callers' images and pass those pointers to the runs.
 */
#include "archive/logger_series.h"

#include <algorithm>
#include <limits>
#include <map>

#include "archive/copy_extension.h"
#include "archive/deployment_identity.h"
#include "archive/stored_measurements.h"
#include "archive/text_encoding.h"
#include "image/header_layout.h"

namespace vs {

namespace {

std::span<const std::uint8_t> LaunchHeader(const LoggerImage& image) {
    return {image.HeaderCopy(), header::kLaunchHeaderSize};
}

// Times as half-seconds of the calendar-time scale, so that they compare exactly.
std::int64_t HalfSecondsOf(const LoggerImage& image, std::uint32_t index) {
    std::time_t time = 0;
    std::uint8_t half = 0;
    image.SampleTime(index, time, half);
    // Second 100 with a half gives 201.
    return 2 * static_cast<std::int64_t>(time) + half;
}

// The first sample of [first, end) taken at `time` or later; the times of an image's samples
// increase strictly.
std::uint32_t FirstFrom(const LoggerImage& image, std::uint32_t first, std::uint32_t end,
                        std::int64_t time) {
    // Samples before `first` are known to be earlier than `time`, and those from `end` on are not.
    // If all are earlier, the result is the original `end`, which is no sample of the range.
    while (first < end) {
        const std::uint32_t middle = first + (end - first) / 2;
        if (HalfSecondsOf(image, middle) < time) {
            first = middle + 1;
        } else {
            end = middle;
        }
    }
    return first;
}

// Samples first to end - 1 of one copy, which are samples number to number + (end - first) - 1
// of the deployment.
struct Piece {
    const LoggerImage* image = nullptr;
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    std::uint64_t number = 0;
    // One past the last sample number: samples 10 to 14 of a copy, numbered from 100, end at 105.
    std::uint64_t NumberEnd() const { return number + (end - first); }
};

// The copies of one deployment and the pieces its samples are taken from, by sample number.
struct Deployment {
    std::vector<std::size_t> copies;  // best first, once ordered
    std::vector<Piece> pieces;
    bool disagree = false;
    // Set only when samples remain after the window is applied.
    std::int64_t firstTime = 0;
};

std::uint64_t Reach(const LoggerImage& image) {
    // One operand is widened first, so the sum of two 32-bit values cannot wrap.
    return std::uint64_t{image.IndexOffset()} + image.PointCount();
}

bool SameSample(const Piece& piece, std::uint64_t number, const LoggerImage& image,
                std::uint32_t index) {
    // `number` must lie inside the piece. For a piece whose first sample 10 has number 100, number
    // 103 is sample 13 of its image.
    const auto mine =
        piece.image->SampleBytes(piece.first + static_cast<std::uint32_t>(number - piece.number));
    const auto theirs = image.SampleBytes(index);
    return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end());
}

// Adds the samples of `image` that no piece holds yet; notes whether the ones it shares with
// the pieces have the same bytes.
void AddCopy(const LoggerImage& image, Deployment& deployment) {
    const std::uint64_t first = image.IndexOffset();
    const std::uint64_t end = first + image.PointCount();
    std::vector<Piece> added;
    // `at` is the next sample number of this copy not dealt with yet. It only moves forward, so
    // the pieces must be sorted and must not overlap. With a piece holding 100 to 199 and a copy
    // covering 50 to 249, the copy adds 50 to 99 and 200 to 249, and 100 to 199 is compared.
    std::uint64_t at = first;
    for (const Piece& piece : deployment.pieces) {
        if (piece.NumberEnd() <= at || piece.number >= end)
            continue;
        if (piece.number > at) {
            added.push_back({&image, static_cast<std::uint32_t>(at - first),
                             static_cast<std::uint32_t>(piece.number - first), at});
        }
        const std::uint64_t shareEnd = std::min(end, piece.NumberEnd());
        // One difference settles the matter, so comparing stops there. The samples already held
        // stay, which lets the copy added earlier win.
        for (std::uint64_t n = std::max(at, piece.number); n < shareEnd && !deployment.disagree;
             ++n) {
            if (!SameSample(piece, n, image, static_cast<std::uint32_t>(n - first)))
                deployment.disagree = true;
        }
        at = std::max(at, shareEnd);
    }
    if (at < end) {
        added.push_back({&image, static_cast<std::uint32_t>(at - first),
                         static_cast<std::uint32_t>(end - first), at});
    }
    // New pieces are added only now, because inserting during the loop would invalidate its
    // iterators. Sorting restores the order that the next copy needs.
    deployment.pieces.insert(deployment.pieces.end(), added.begin(), added.end());
    std::sort(deployment.pieces.begin(), deployment.pieces.end(),
              [](const Piece& a, const Piece& b) { return a.number < b.number; });
}

// Cuts the pieces to the samples inside the window and drops the empty ones.
void KeepWindow(const SeriesWindow& window, std::vector<Piece>& pieces) {
    std::vector<Piece> kept;
    for (Piece piece : pieces) {
        const std::uint32_t first =
            window.from ? FirstFrom(*piece.image, piece.first, piece.end, 2 * *window.from)
                        : piece.first;
        // The extra half-second makes the end inclusive for the whole second only: with `to` at
        // 100 the limit is 201, so a sample at 100.0 (200) stays and one at 100.5 (201) goes.
        const std::uint32_t end =
            window.to ? FirstFrom(*piece.image, piece.first, piece.end, 2 * *window.to + 1)
                      : piece.end;
        if (first >= end)
            continue;
        // The number moves by as many samples as are cut from the front, so this must happen
        // before `first` is overwritten.
        piece.number += first - piece.first;
        piece.first = first;
        piece.end = end;
        kept.push_back(piece);
    }
    pieces = std::move(kept);
}

// The columns of the deployments' layouts, in the order they first appear, and per
// deployment the measurement of each column.
void AddColumns(const std::vector<const LoggerImage*>& layouts, SampleTable& table) {
    std::map<std::string, std::size_t> byName;
    // The full set of columns is known only after the last layout, so the matches are collected
    // here and the maps, all of one length, are built afterwards.
    std::vector<std::vector<std::pair<std::size_t, std::int32_t>>> found(layouts.size());
    for (std::size_t d = 0; d < layouts.size(); ++d) {
        const std::vector<MeasurementLabel> labels = MeasurementLabels(*layouts[d]);
        std::map<std::string, std::uint32_t> seen;
        for (const std::uint32_t m : StoredMeasurements(*layouts[d])) {
            MeasurementLabel label = labels[m];
            const std::string key = SeriesColumnName(label, 0);
            // `seen` counts equal names within one layout. A second one becomes " #2" and gets its
            // own column, while the same name in another deployment shares the existing column.
            label.column = SeriesColumnName(label, seen[key]++);
            // A new name gets the index that the push_back below fills. The name is copied into
            // the map before the label is moved away.
            const auto [at, added] = byName.try_emplace(label.column, table.columns.size());
            if (added)
                table.columns.push_back({std::move(label)});
            found[d].emplace_back(at->second, static_cast<std::int32_t>(m));
        }
    }
    for (const auto& columns : found) {
        // Columns that this deployment lacks keep kNoMeasurement.
        std::vector<std::int32_t> map(table.columns.size(), kNoMeasurement);
        for (const auto& [column, measurement] : columns)
            map[column] = measurement;
        table.columnMaps.push_back(std::move(map));
    }
}

// Where each deployment stands while the runs are laid out in time order.
struct Cursor {
    std::size_t piece = 0;
    std::uint32_t at = 0;  // sample of the piece's image
    // Time of sample `at`, or kDone once all pieces are used up.
    std::int64_t time = 0;
};

// The runs of all deployments in time order. Deployments normally follow one another, and each
// piece becomes one run; where the times of two deployments interleave (a clock set back
// between them), runs are cut wherever a sample of another deployment comes between.
void LayOutRuns(const std::vector<Deployment>& deployments, SampleTable& table) {
    std::vector<Cursor> cursors(deployments.size());
    constexpr std::int64_t kDone = std::numeric_limits<std::int64_t>::max();
    for (std::size_t d = 0; d < deployments.size(); ++d) {
        // Needs at least one piece per deployment; BuildLoggerSeries has removed those without.
        const Piece& piece = deployments[d].pieces.front();
        cursors[d] = {0, piece.first, HalfSecondsOf(*piece.image, piece.first)};
    }
    for (;;) {
        std::size_t next = 0;
        for (std::size_t d = 1; d < cursors.size(); ++d) {
            // At equal times the lower index, which is the earlier deployment in the table, goes
            // first.
            if (cursors[d].time < cursors[next].time)
                next = d;
        }
        Cursor& cursor = cursors[next];
        // The smallest time is kDone only when every deployment is finished.
        if (cursor.time == kDone)
            return;
        std::int64_t others = kDone;
        for (std::size_t d = 0; d < cursors.size(); ++d) {
            if (d != next)
                others = std::min(others, cursors[d].time);
        }
        const Piece& piece = deployments[next].pieces[cursor.piece];
        std::uint32_t end = piece.end;
        // The run stops before the first sample that is not earlier than the next sample of any
        // other deployment. If A has times 0, 10 and 20 and B has 15, the runs are A 0 to 10, B
        // 15, A 20. At equal times FirstFrom returns the cursor itself, so at least one sample is
        // forced; otherwise the run would be empty and the loop would never end.
        if (others != kDone)
            end = std::max(cursor.at + 1, FirstFrom(*piece.image, cursor.at, piece.end, others));
        table.runs.push_back({piece.image, static_cast<std::uint32_t>(next), cursor.at, end,
                              piece.number + (cursor.at - piece.first),
                              static_cast<std::uint32_t>(next)});
        cursor.at = end;
        // The piece index advances only when the piece is used up. After the last piece `at` no
        // longer matters, since the time becomes kDone.
        if (cursor.at == piece.end && ++cursor.piece < deployments[next].pieces.size())
            cursor.at = deployments[next].pieces[cursor.piece].first;
        cursor.time = cursor.piece < deployments[next].pieces.size()
                          ? HalfSecondsOf(*deployments[next].pieces[cursor.piece].image, cursor.at)
                          : kDone;
    }
}

}  // namespace

std::string SeriesColumnName(const MeasurementLabel& label, std::uint32_t occurrence) {
    std::string name = QuantityAndUnit(label);
    if (name.empty())
        name = "Measurement";
    name += " [ch " + InputsText(label.inputs) + "]";
    // The first occurrence has no suffix, so the numbering starts at " #2".
    if (occurrence > 0)
        name += " #" + std::to_string(occurrence + 1);
    return name;
}

LoggerSeries BuildLoggerSeries(std::span<const SeriesCopy> copies, const SeriesWindow& window) {
    LoggerSeries series;
    series.table.deploymentColumn = true;
    if (copies.empty())
        return series;
    // The first copy decides which logger the series is about. Copies with another serial number
    // are only reported, by their index in `copies`.
    const std::uint32_t serial = copies[0].image->SerialNumber();

    std::vector<Deployment> deployments;
    for (std::size_t c = 0; c < copies.size(); ++c) {
        const LoggerImage& image = *copies[c].image;
        if (image.SerialNumber() != serial) {
            series.otherLoggers.push_back(c);
            continue;
        }
        auto same = std::find_if(deployments.begin(), deployments.end(), [&](const Deployment& d) {
            // A group is represented by the first copy put into it, as the copies are not ordered
            // yet.
            return SameDeployment(LaunchHeader(*copies[d.copies[0]].image), LaunchHeader(image));
        });
        if (same == deployments.end())
            same = deployments.insert(deployments.end(), Deployment{});
        same->copies.push_back(c);
    }

    for (Deployment& deployment : deployments) {
        // The copy that reaches furthest, then the longer one, is the best.
        std::stable_sort(deployment.copies.begin(), deployment.copies.end(),
                         [&](std::size_t a, std::size_t b) {
                             // For example, a copy of samples 400 to 599 reaches 600 and goes
                             // before one of 0 to 499, which then adds only 0 to 399. Full ties
                             // keep the caller's order.
                             const LoggerImage& x = *copies[a].image;
                             const LoggerImage& y = *copies[b].image;
                             if (Reach(x) != Reach(y))
                                 return Reach(x) > Reach(y);
                             return x.PointCount() > y.PointCount();
                         });
        std::vector<std::size_t> taken;
        for (const std::size_t c : deployment.copies) {
            const bool outgrown = std::any_of(taken.begin(), taken.end(), [&](std::size_t t) {
                return ExtendsCopy(*copies[c].image, *copies[t].image);
            });
            // A copy passed over here is neither added nor compared, so it cannot mark the
            // deployment as disagreeing.
            if (outgrown)
                continue;
            AddCopy(*copies[c].image, deployment);
            taken.push_back(c);
        }
        // The window is applied after the copies are joined, so a disagreement outside it still
        // counts.
        KeepWindow(window, deployment.pieces);
        if (!deployment.pieces.empty()) {
            const Piece& first = deployment.pieces.front();
            deployment.firstTime = HalfSecondsOf(*first.image, first.first);
        }
    }
    // Must come before the sort, which reads `firstTime`, and before LayOutRuns, which reads the
    // first piece.
    std::erase_if(deployments, [](const Deployment& d) { return d.pieces.empty(); });
    std::stable_sort(deployments.begin(), deployments.end(),
                     [&](const Deployment& a, const Deployment& b) {
                         if (a.firstTime != b.firstTime)
                             return a.firstTime < b.firstTime;
                         return copies[a.copies[0]].image->DeploymentNumber() <
                                copies[b.copies[0]].image->DeploymentNumber();
                     });

    std::vector<const LoggerImage*> layouts;
    for (const Deployment& deployment : deployments) {
        // The descriptive facts come from the best copy alone, even where other copies supply some
        // of the samples.
        const SeriesCopy& best = copies[deployment.copies[0]];
        const LoggerImage& image = *best.image;
        layouts.push_back(&image);
        TableDeployment facts;
        facts.serial = serial;
        facts.deployment = image.DeploymentNumber();
        facts.description = PrintableText(image.Description());
        facts.loggerText = PrintableText(image.LoggerText());
        facts.interval = image.Interval();
        // Counts the samples left inside the window, not those of the whole deployment.
        for (const Piece& piece : deployment.pieces)
            facts.points += piece.end - piece.first;
        facts.checked = best.checked;
        facts.file = best.file;
        facts.copiesDisagree = deployment.disagree;
        series.table.deployments.push_back(std::move(facts));
    }
    AddColumns(layouts, series.table);
    // LayOutRuns picks a cursor before it tests for the end, so it needs at least one deployment.
    if (!deployments.empty())
        LayOutRuns(deployments, series.table);
    return series;
}

}  // namespace vs
