// Eight clients ask for hive lists and histories over HTTP while the record is reloaded 200
// times: every answer is complete and byte-identical to the answer of one of the two records,
// or the 555 answer of the moment when no record is loaded.
#include "app/UnitMain.h"

#include "tests/app/RecordTestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// The body follows the first blank line; an answer without one, such as the empty string of a
// failed connection, gives an empty body, which then counts as wrong.
std::string BodyOf(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// Hive names carry seed * 10 + h and hive h has 5000 * h rows valued seed * 100000 + r, so every
// answer of the two files differs; seed 2, hive 3 is named "Hive 23".
std::string MakeRecord(int seed) {
    std::string text = "{\"device\":{\"name\":\"Scale\"},\"hives\":[";
    for (int h = 1; h <= 4; ++h)
        text += (h > 1 ? "," : "") + std::string("{\"id\":") + std::to_string(h) +
                ",\"name\":\"Hive " + std::to_string(seed * 10 + h) + "\"}";
    text += "],\"history\":[";
    for (int h = 1; h <= 4; ++h) {
        text += (h > 1 ? "," : "") + std::string("{\"hive\":") + std::to_string(h) + ",\"d\":[";
        for (int r = 0; r < 5000 * h; ++r)
            text += (r ? "," : "") + std::to_string(seed * 100000 + r);
        text += "],\"c\":[]}";
    }
    return text + "]}";
}

TEST(ReloadStress, AnswersAreWholeOrTheErrorAnswer) {
    TempFolder folder;
    const std::string files[] = {folder.Write("a.korzuv", MakeRecord(1)),
                                 folder.Write("b.korzuv", MakeRecord(2))};
    // Index t of a target matches expected[f][t]: 0 is the hive list, 1 to 4 the histories of
    // hives 1 to 4.
    const std::vector<std::string> targets = {
        "/index.php?r=dbget/hives", "/index.php?r=dbget/history&hiveid=1",
        "/index.php?r=dbget/history&hiveid=2", "/index.php?r=dbget/history&hiveid=3",
        "/index.php?r=dbget/history&hiveid=4"};
    std::vector<std::string> expected[2];
    for (int f = 0; f < 2; ++f) {
        auto record = OpenRecord(files[f]);
        expected[f].push_back(ReadAll(*BuildHiveList(*record)));
        for (int h = 1; h <= 4; ++h)
            expected[f].push_back(ReadAll(*BuildHistory(*record, std::to_string(h))));
    }

    TFormServices services;
    // Error boxes are swallowed, so a failure on a server thread shows nothing while the test
    // runs.
    services.ShowErrorBox = [](const std::string&, const std::string&) {};
    TForm1 form(services, "/nonexistent/", {});
    form.RecordFileName = files[0];
    ASSERT_TRUE(form.LoadRecord());
    // The server is started directly, without FormCreate; Bindings[0].Port is the port it was
    // given.
    form.IdHTTPServer1.SetActive(true);
    const int port = form.IdHTTPServer1.Bindings[0].Port;

    std::atomic<bool> done{false};
    std::atomic<int> whole{0}, errors{0}, wrong{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&, c] {
            // Client c starts at target c % 5 and then cycles through all five.
            for (std::size_t i = static_cast<std::size_t>(c); !done; ++i) {
                const std::size_t t = i % targets.size();
                const std::string answer = HttpGet(port, targets[t]);
                const std::string body = BodyOf(answer);
                // Whole means status 200 and a body equal to one record's answer for that target;
                // only the exact 555 text counts as the no-record moment, and anything else is
                // wrong.
                if (answer.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 &&
                    (body == expected[0][t] || body == expected[1][t]))
                    ++whole;
                else if (answer.rfind("HTTP/1.1 555 Internal Server Error\r\n", 0) == 0 &&
                         body == "Exception during processing the request: No record is loaded")
                    ++errors;
                else
                    ++wrong;
            }
        });
    // One 60-second deadline covers all 200 reloads; once it passes, the remaining reloads no
    // longer wait for answers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int reload = 1; reload <= 200; ++reload) {
        form.RecordFileName = files[reload % 2];
        ASSERT_TRUE(form.LoadRecord());
        // Let at least one answer finish on each record before the next reload.
        const int before = whole + errors + wrong;
        while (whole + errors + wrong == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done = true;
    for (auto& client : clients)
        client.join();
    form.FormClose();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(whole, 0);
    std::printf("%d whole answers, %d error answers\n", whole.load(), errors.load());
}

// The deepest record the indexer accepts is written on a server thread, whose stack is small.
TEST(DeepRecord, IsAnsweredOnAServerThread) {
    TempFolder folder;
    std::string hive = "{}";
    // Each pass wraps one more object, from level 2 up to kJsonMaxNesting - 1, around the
    // innermost {}.
    for (int level = 2; level < kJsonMaxNesting; ++level)
        hive = "{\"a\":" + hive + "}";
    TFormServices services;
    TForm1 form(services, "/nonexistent/", {});
    form.RecordFileName = folder.Write("deep.korzuv", "{\"hives\":[" + hive + "]}");
    ASSERT_TRUE(form.LoadRecord());
    form.IdHTTPServer1.SetActive(true);
    // The expected list is built on the test thread, and the server thread's answer must match it
    // byte for byte.
    const std::string expected = ReadAll(*BuildHiveList(*form.CurrentRecord()));
    const std::string answer =
        HttpGet(form.IdHTTPServer1.Bindings[0].Port, "/index.php?r=dbget/hives");
    EXPECT_EQ(BodyOf(answer), expected);
    form.FormClose();
}

} // namespace
