/*
 * Decides whether a file in the folder can stand in for an archive about to be read.
 * FindProvenCopy takes the files that match the arrived header, digests each and looks up its
 * library record by path; the first one whose record agrees and passes ProvesArchive hands over
 * its image and read facts. Otherwise the answer carries a reason, chosen by WhyNotProven when a
 * record lookup succeeded.
 */
#include "workflow/copy_proof.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "library/file_digest.h"
#include "workflow/archive_recording.h"

namespace vs {

namespace {

// Why `record` (of the file whose bytes have `sha256`) does not prove the archive `header`.
const char* WhyNotProven(const std::optional<ArchiveRecord>& record, const std::string& sha256,
                         const RecordedHeader& header) {
    // The order matters: a record is trusted for origin and finality only after digest and header
    // show that it describes these very bytes.
    if (!record)
        return because::kUnknownCopy;
    if (record->sha256 != sha256 || record->header != header)
        return because::kChangedCopy;
    if (record->origin != CopyOrigin::kSaved)
        return because::kAddedCopy;
    if (!record->final)
        return because::kCurrentCopy;
    return because::kUncheckedCopy;
}

ReadFacts FactsOf(const ArchiveRecord& record) {
    ReadFacts facts;
    facts.readAt = record.readAt.value_or(0);
    facts.archiveNumber = record.archiveNumber.value_or(0);
    facts.currentArchive = record.currentArchive;
    facts.loggerStopped = record.loggerStopped;
    facts.check = record.check;
    return facts;
}

}  // namespace

CopyProof FindProvenCopy(ArchiveLibrary* library, const std::string& folder,
                         const FolderArchives& files, const LoggerImage& header) {
    CopyProof proof;
    std::vector<FolderArchives::Candidate> candidates = files.Candidates(header);
    if (library == nullptr || !library->IsOpen()) {
        // Without a library nothing can be proven, but the reason still tells a missing copy from
        // one that could not be looked up.
        proof.reason = candidates.empty() ? because::kNoCopy : because::kNoLibrary;
        return proof;
    }
    if (candidates.empty()) {
        // A copy saved while the deployment was recording has an older header.
        proof.reason = CopiesSavedWhileCurrent(*library, folder, header).empty()
                           ? because::kNoCopy
                           : because::kCurrentCopy;
        return proof;
    }
    RecordedHeader head{};
    std::copy_n(header.HeaderCopy(), head.size(), head.begin());
    for (FolderArchives::Candidate& candidate : candidates) {
        const std::string sha256 = Sha256Text(candidate.bytes);
        std::optional<ArchiveRecord> record;
        if (!library->RecordOfPath(candidate.path, record).Ok()) {
            if (proof.reason.empty())
                proof.reason = because::kNoLibrary;
            // A failed lookup rules out this candidate alone; a later one may still be proven.
            continue;
        }
        if (record && !sha256.empty() && record->sha256 == sha256 && record->header == head &&
            ProvesArchive(*record)) {
            // Moving empties the candidate, which is fine because the search ends here.
            proof.copy.image = std::move(candidate.image);
            proof.copy.read = FactsOf(*record);
            proof.path = candidate.path;
            proof.reason = because::kProvenCopy;
            return proof;
        }
        // The first candidate's reason is kept, and a later proven copy overwrites it.
        if (proof.reason.empty())
            proof.reason = WhyNotProven(record, sha256, head);
    }
    return proof;
}

}  // namespace vs
