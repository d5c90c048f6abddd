// Requests on several threads read the record while it is replaced again and again: every answer
// is the complete answer of one of the two records, never a mix, a crash or a released record.
#include "app/UnitMain.h"

#include "tests/WaitUntil.h"
#include "tests/app/RecordTestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::string MakeRecord(int hives, int rows, int seed) {
    std::string text =
        "{\"device\":{\"name\":\"Scale " + std::to_string(seed) + "\"},\"history\":[";
    for (int h = 1; h <= hives; ++h) {
        text += (h > 1 ? "," : "") + std::string("{\"hive\":") + std::to_string(h) + ",\"d\":[";
        for (int r = 0; r < rows; ++r)
            text += (r ? "," : "") + std::to_string(seed * 1000000 + h * 1000 + r);
        text += "],\"c\":[\"1|inspection|seed " + std::to_string(seed) + "\"]}";
    }
    return text + "]}";
}

TEST(RecordSharing, AnswersStayWholeWhileTheRecordIsReplaced) {
    TempFolder folder;
    const std::string files[] = {folder.Write("a.korzuv", MakeRecord(4, 20000, 1)),
                                 folder.Write("b.korzuv", MakeRecord(4, 20000, 2))};
    // The expected answers of each record, hive by hive.
    std::vector<std::string> expected[2];
    for (int f = 0; f < 2; ++f) {
        auto record = OpenRecord(files[f]);
        for (int h = 1; h <= 4; ++h)
            expected[f].push_back(ReadAll(*BuildHistory(*record, std::to_string(h))));
    }

    TForm1 form({}, "", {});
    form.RecordFileName = files[0];
    ASSERT_TRUE(form.LoadRecord());
    std::atomic<bool> done{false};
    std::atomic<int> answers{0}, wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (int i = 0; !done; ++i) {
                auto record = form.CurrentRecord();
                if (!record)
                    continue;
                const auto hive = static_cast<std::size_t>(1 + (t + i) % 4);
                const std::string body = ReadAll(*BuildHistory(*record, std::to_string(hive)));
                if (body != expected[0][hive - 1] && body != expected[1][hive - 1])
                    ++wrong;
                ++answers;
            }
        });
    // The reloads start once the readers answer: on a busy machine they might otherwise not run
    // before the reloads are done.
    WaitUntil([&] { return answers.load() >= 4; }, "the readers' first answers");
    for (int reload = 0; reload < 100; ++reload) {
        form.RecordFileName = files[reload % 2];
        ASSERT_TRUE(form.LoadRecord());
    }
    done = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(answers, 0);
}

} // namespace
