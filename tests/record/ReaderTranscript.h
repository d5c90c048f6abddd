// Drives the indexer's byte source (TJsonReadContext) through a sequence of its operations chosen
// by a seed and writes down every answer, so that two sources of the same bytes (a file read
// through views, a stream read in blocks) can be compared answer by answer.
#pragma once

#include "platform/SysUtils.h"
#include "record/KorJsonReader.h"

#include <cstdint>
#include <string>

inline std::string ReadTranscript(TStream& stream, std::uint64_t seed, std::int32_t blockSize,
                                  std::int64_t viewSize) {
    std::uint64_t state = seed;
    const auto random = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<unsigned>(state >> 33);
    };
    std::string out;
    try {
        TJsonReadContext reader(stream, blockSize, viewSize);
        const auto at = [&reader] { return "@" + std::to_string(reader.Pos()) + " "; };
        bool ended = false;
        bool canUnread = false;
        for (int step = 0; step < 1000000 && !ended; ++step) {
            unsigned char c = 1;
            switch (random() % 16) {
            case 0:
                reader.SkipDigitsAndCommas();
                out += "digits" + at();
                canUnread = false;
                continue;
            case 1:
            case 2: {
                std::string text;
                const bool closed = reader.SkipStringBody(random() % 2 ? &text : nullptr);
                out += (closed ? "string " : "unclosed ") + text + at();
                ended = !closed;
                canUnread = false;
                continue;
            }
            case 3:
                if (canUnread) {
                    reader.Unread();
                    out += "unread" + at();
                }
                canUnread = false;
                continue;
            case 4:
                if (random() % 16 == 0) {
                    reader.Drain();
                    out += "drained ";
                    ended = true;
                }
                continue;
            case 5:
            case 6:
                c = reader.NextNonBlank();
                break;
            default:
                c = reader.Next();
                break;
            }
            out += std::to_string(c) + at();
            canUnread = c != 0;
            ended = c == 0;
        }
        if (ended)
            out += "end " + std::to_string(reader.InputEnd());
    } catch (const Exception& e) {
        out += "raised " + e.Message();
    }
    return out;
}
