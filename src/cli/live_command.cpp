#include "cli/live_command.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "archive/iso_time.h"
#include "archive/value_text.h"
#include "cli/clock_text.h"
#include "cli/logger_contact.h"
#include "cli/standard_output.h"
#include "cli/stop_signals.h"
#include "cli/terminal_text.h"
#include "workflow/live_readings.h"
#include "workflow/run_explanation.h"

namespace vs::cli {

namespace {

// "nan" reads as a number but is none: it would pass any range, and make the interval
// between readings undefined.
const CLI::Validator kANumber(
    [](const std::string& text) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        return std::isnan(value) ? text + " is not a number" : std::string();
    },
    "");

// A reading that does not come is asked for again; this many in a row end the conversation.
constexpr int kMissedReadingsAllowed = 3;
constexpr std::size_t kValueWidth = 8;

std::string ValueText(float value) {
    std::string text;
    AppendValueText(value, text);
    return text;
}

// The readings as a table whose columns keep their width from line to line.
class ReadingTable {
public:
    explicit ReadingTable(const std::vector<MeasurementLabel>& columns) {
        widths_.push_back(DisplayWidth(ClockText(0)));
        headings_.push_back("Time");
        for (const MeasurementLabel& column : columns) {
            headings_.push_back(column.column);
            widths_.push_back(std::max(DisplayWidth(headings_.back()), kValueWidth));
        }
    }
    std::string Headings() const {
        std::string line;
        for (std::size_t k = 0; k < headings_.size(); ++k)
            Append(line, headings_[k], k, k == 0);
        return line;
    }
    std::string Row(const LiveReading& reading) const {
        std::string line;
        Append(line, ClockText(reading.time), 0, true);
        for (std::size_t k = 0; k < reading.values.size() && k + 1 < widths_.size(); ++k)
            Append(line, ValueText(reading.values[k]), k + 1, false);
        return line;
    }
    // The same reading turned on its side, one line per column, for a narrow terminal.
    std::vector<std::string> Block(const LiveReading& reading) const {
        std::size_t label = 0;
        for (const std::string& heading : headings_)
            label = std::max(label, DisplayWidth(heading));
        std::vector<std::string> lines = {PadRight(headings_[0], label) + "  " +
                                          ClockText(reading.time)};
        for (std::size_t k = 0; k < reading.values.size() && k + 1 < headings_.size(); ++k) {
            const std::string value = ValueText(reading.values[k]);
            lines.push_back(PadRight(headings_[k + 1], label) + "  " +
                            std::string(kValueWidth - std::min(kValueWidth, value.size()), ' ') +
                            value);
        }
        return lines;
    }

private:
    // Text columns are left-aligned, numbers right-aligned, two spaces apart.
    void Append(std::string& line, const std::string& cell, std::size_t k, bool left) const {
        if (k > 0)
            line += "  ";
        const std::size_t width = DisplayWidth(cell);
        const std::string pad(width < widths_[k] ? widths_[k] - width : 0, ' ');
        line += left ? cell + pad : pad + cell;
    }

    std::vector<std::string> headings_;
    std::vector<std::size_t> widths_;
};

std::string JsonLine(const LiveReading& reading, const std::vector<MeasurementLabel>& columns) {
    nlohmann::ordered_json line;
    line["time"] = FormatIsoTime(reading.time, 0);
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < columns.size() && k < reading.values.size(); ++k) {
        nlohmann::ordered_json value;
        value["column"] = columns[k].column;
        value["quantity"] = columns[k].quantity;
        value["unit"] = columns[k].unit;
        value["channels"] = columns[k].inputs;
        // The value as "%g" shows it, not the float's binary expansion.
        const float v = reading.values[k];
        if (std::isfinite(v)) {
            value["value"] = std::strtod(ValueText(v).c_str(), nullptr);
        } else {
            value["value"] = nullptr;
        }
        values.push_back(std::move(value));
    }
    line["values"] = std::move(values);
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Cuts a line to the terminal's width, so that rewriting it in place stays on one line.
std::string FitTerminal(const std::string& line) {
    const std::size_t columns = TerminalColumns(STDOUT_FILENO);
    if (DisplayWidth(line) < columns)
        return line;
    std::string cut;
    std::size_t width = 0;
    for (std::size_t i = 0; i < line.size() && width + 1 < columns; ++i) {
        cut += line[i];
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 &&
            (i + 1 == line.size() || (static_cast<unsigned char>(line[i + 1]) & 0xC0) != 0x80))
            ++width;
    }
    return cut;
}

// A terminal shows the latest reading only, rewritten in place: as a row under the headings
// where the table fits the terminal's width, else as a block of one line per measurement.
class InPlaceView {
public:
    explicit InPlaceView(const ReadingTable& table)
        : table_(table), block_(DisplayWidth(table.Headings()) >= TerminalColumns(STDOUT_FILENO)) {}
    void Start() {
        if (!block_)
            std::printf("%s\n", table_.Headings().c_str());
    }
    void Show(const LiveReading& reading) {
        if (!block_) {
            std::printf("\r\033[K%s", FitTerminal(table_.Row(reading)).c_str());
            rowOut_ = true;
            return;
        }
        if (linesOut_ > 0)
            std::printf("\033[%zuA", linesOut_);
        const std::vector<std::string> lines = table_.Block(reading);
        for (const std::string& line : lines)
            std::printf("\r\033[K%s\n", FitTerminal(line).c_str());
        linesOut_ = lines.size();
    }
    // Leaves the reading on show and goes on below it (before a message, and at the end).
    void Keep() {
        if (rowOut_)
            std::printf("\n");
        rowOut_ = false;
        linesOut_ = 0;
    }

private:
    const ReadingTable& table_;
    bool block_;
    bool rowOut_ = false;
    std::size_t linesOut_ = 0;
};

// Sleeps until `until`, or less when a stop signal arrives. False, at once, when the port's
// device goes meanwhile: a long interval does not hide a pulled cable.
bool SleepUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool>& stop,
                LiveReadings& live) {
    while (!stop.load()) {
        if (live.DeviceLost())
            return false;
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return true;
        const auto step =
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(100));
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(step).count();
        timespec pause{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        ::nanosleep(&pause, nullptr);
    }
    return true;
}

}  // namespace

Command AddLiveCommand(CLI::App& app) {
    auto options = std::make_shared<LiveOptions>();
    CLI::App* live = app.add_subcommand(
        "live", "Show the logger's current readings in engineering units until Ctrl-C.");
    AddPortOption(*live, options->port);
    live->add_option("-n,--count", options->count, "Stop after N readings (default: until Ctrl-C)")
        ->check(CLI::Range(1, 1000000))
        ->type_name("N");
    live->add_option("--every", options->every, "Seconds from one reading to the next (default: 1)")
        ->check(kANumber)
        ->check(CLI::Range(0.0, 3600.0))
        ->type_name("SECONDS");
    live->add_flag("--json", options->json, "JSON Lines: one object per reading");
    AddZoneOption(*live, options->zone,
                  "Show the times of the readings in ZONE, an IANA name such as Europe/Berlin "
                  "(default: this machine's zone)");
    return {live, [options] { return RunLive(*options); }, &options->zone};
}

ExitStatus RunLive(const LiveOptions& options) {
    ResolvedPort port;
    if (!ReadPortOption(options.port, port))
        return kExitUsage;

    StopSignals signals;
    LiveReadings live(port.ports);
    const ResultCode opened = live.Open(port.number);
    if (opened != rc::kOk) {
        std::fprintf(stderr, "vaultscan: the logger could not be reached: %s\n",
                     PrintableText(ExplainRunResult(opened, live.LastOpenError())).c_str());
        return kExitNoLogger;
    }
    const LoggerImage& archive = live.Archive();
    std::fprintf(stderr, "vaultscan: logger %lu, archive %u (deployment %u)%s\n",
                 static_cast<unsigned long>(archive.SerialNumber()), live.ArchiveNumber(),
                 archive.DeploymentNumber(), options.count == 0 ? "; Ctrl-C ends" : "");

    const bool inPlace = !options.json && TerminalTakesEscapes(STDOUT_FILENO);
    const ReadingTable table(live.Columns());
    InPlaceView view(table);
    if (inPlace) {
        view.Start();
    } else if (!options.json) {
        std::printf("%s\n", table.Headings().c_str());
    }

    ExitStatus status = kExitOk;
    // Readings nobody can receive (a full disk, a reader that has gone) end the conversation.
    const auto written = [&status] {
        if (StandardOutputWritten())
            return true;
        status = kExitFile;
        return false;
    };
    // A message goes below the reading on show.
    const auto noReading = [&](ResultCode rc) {
        if (inPlace)
            view.Keep();
        std::fprintf(stderr, "vaultscan: no reading: %s\n",
                     PrintableText(ExplainRunResult(rc, live.LastOpenError())).c_str());
    };
    bool lost = false;
    int shown = 0;
    int missed = 0;
    const auto every = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(options.every));
    auto next = std::chrono::steady_clock::now();
    bool writing = written();
    while (writing && !signals.Flag()->load() && (options.count == 0 || shown < options.count)) {
        LiveReading reading;
        const ResultCode rc = live.Read(reading, signals.Flag());
        if (signals.Flag()->load())
            break;
        if (rc != rc::kOk) {
            noReading(rc);
            lost = live.DeviceLost();
            if (++missed >= kMissedReadingsAllowed || rc != rc::kTimeout) {
                status = kExitNoLogger;
                break;
            }
            continue;
        }
        missed = 0;
        ++shown;
        if (options.json) {
            std::printf("%s\n", JsonLine(reading, live.Columns()).c_str());
        } else if (inPlace) {
            view.Show(reading);
        } else {
            std::printf("%s\n", table.Row(reading).c_str());
        }
        writing = written();
        // A reading that took longer than the interval is not made up for by a burst.
        next = std::max(next + every, std::chrono::steady_clock::now());
        if (writing && (options.count == 0 || shown < options.count))
            lost = !SleepUntil(next, *signals.Flag(), live);
        if (lost) {
            noReading(rc::kPortFailed);
            status = kExitNoLogger;
            break;
        }
    }
    if (inPlace && writing) {
        view.Keep();
        written();
    }

    const ResultCode closed = live.Close();
    if (closed != rc::kOk && !lost) {
        std::fprintf(stderr, "vaultscan: the logger did not end the conversation: %s\n",
                     PrintableText(ExplainRunResult(closed, live.LastOpenError())).c_str());
        return status == kExitFile ? kExitFile : kExitNoLogger;
    }
    if (status != kExitOk)
        return status;
    // Ctrl-C is how a live view is meant to end; the other signals say the caller went away.
    if (signals.Signal() != 0 && !IsKeyboardSignal(signals.Signal()))
        return static_cast<ExitStatus>(128 + signals.Signal());
    return kExitOk;
}

}  // namespace vs::cli
