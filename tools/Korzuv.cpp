// korzuv: checks a record file and prints what the program would answer for it.
//
//   korzuv check FILE        "ok" and a summary line; exit 1 when the record cannot be indexed,
//                            with "FILE:LINE:COLUMN: why (byte OFFSET)" on stderr
//   korzuv hives FILE        the body of the hive list answer
//   korzuv history FILE ID   the body of the history answer for hive ID
//   korzuv title FILE        the title of the start page
//
// A file that cannot be opened gives the open error and exit 2, as does wrong usage.
#include "app/LoadedRecord.h"
#include "platform/Console.h"
#include "platform/SysUtils.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: korzuv check FILE        check that FILE indexes; print a summary\n"
    "       korzuv hives FILE        print the hive list as the server sends it\n"
    "       korzuv history FILE ID   print the history of hive ID as the server sends it\n"
    "       korzuv title FILE        print the start page's title\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

void WriteStdout(TStream& body) {
    body.SetPosition(0);
    char buffer[64 * 1024];
    for (std::int64_t n; (n = body.Read(buffer, sizeof buffer)) > 0;)
        std::fwrite(buffer, 1, static_cast<std::size_t>(n), stdout);
}

std::string SizeText(std::int64_t bytes) {
    char text[32];
    if (bytes >= 1000 * 1000)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else if (bytes >= 1000)
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1e3);
    else
        std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
    return text;
}

std::int32_t ChildCount(TJson& index, const char* key) {
    TJsonElement* element = index.FindMember(key);
    return element ? static_cast<std::int32_t>(element->Member().Children.size()) : 0;
}

int Run(const std::string& command, const std::string& file, const char* hiveId) {
    const auto started = std::chrono::steady_clock::now();
    TJsonParseStatus status;
    std::shared_ptr<TLoadedRecord> record;
    try {
        record = OpenRecord(file, &status);
    } catch (const EIntOverflow&) {
        if (status.Error != TJsonParseError::TooLarge)
            throw;
    } catch (const ERecordUnreadable& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return kExitRefused;
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    if (!record) {
        std::fprintf(stderr, "%s\n", RefusalLine(LocateRefusal(file, status)).c_str());
        return kExitRefused;
    }
    if (command == "check") {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        std::printf("ok\n%d hives, %d history entries, %s, indexed in %lld ms\n",
                    ChildCount(*record->RecordIndex, "\"hives\""),
                    ChildCount(*record->RecordIndex, "\"history\""),
                    SizeText(record->RecordStream->Size()).c_str(), static_cast<long long>(ms));
    } else if (command == "hives") {
        WriteStdout(*BuildHiveList(*record));
    } else if (command == "history") {
        WriteStdout(*BuildHistory(*record, hiveId));
    } else {
        // The title may hold a zero character (a \u0000 escape): written whole.
        const std::string title = ReadRecordTitle(*record) + "\n";
        std::fwrite(title.data(), 1, title.size(), stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The bytes of the answers exactly, and file names with any letters.
    UseBinaryStandardOutput();
    const std::vector<std::string> args = ProgramArguments(argc, argv);
    if (args.size() < 2)
        return Usage();
    const std::string& command = args[0];
    const std::string& file = args[1];
    const bool withId = command == "history";
    if ((command != "check" && command != "hives" && command != "history" && command != "title") ||
        args.size() != (withId ? 3u : 2u))
        return Usage();
    try {
        return Run(command, file, withId ? args[2].c_str() : nullptr);
    } catch (const EFCreateError& e) {
        std::fprintf(stderr, "korzuv: %s\n", e.Message().c_str());
        return kExitUsage;
    } catch (const Exception& e) {
        std::fprintf(stderr, "korzuv: %s: %s\n", file.c_str(), e.Message().c_str());
        return kExitRefused;
    }
}
