// TIdIOHandlerMemory: a channel over bytes in memory, for tests and the fuzzer.
//
// Reads hand out the input in pieces of at most PieceSize bytes (so a reader can be fed its input
// one byte at a time, two at a time, ...), then report the end of the input (0 bytes) or, when
// EndErrorCode is set, that socket error. Everything sent is appended to Output, and the size of
// each send to SendSizes; SendErrorCode makes sends fail once SendLimit bytes have gone out. Each
// Cork call is noted in Corks with the count of bytes sent before it.
#pragma once

#include "http/IdIOHandler.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

class TIdIOHandlerMemory : public TIdIOHandler {
public:
    explicit TIdIOHandlerMemory(std::string input = {}, std::size_t pieceSize = 0)
        : Input(std::move(input)), PieceSize(pieceSize) {}

    std::string Input;
    std::size_t PieceSize; // 0: everything that is left at once
    int EndErrorCode = 0;  // 0: the end of the input reads as a closed peer
    int SendErrorCode = 0; // 0: sends never fail
    std::size_t SendLimit = 0;
    std::string Output;
    std::vector<std::size_t> SendSizes;
    std::vector<std::pair<bool, std::size_t>> Corks; // on or off, and Output's size then
    std::string IP = "127.0.0.1";
    int Port = 49152;

    std::size_t InputPosition() const { return Position_; }
    bool Closed() const { return Closed_; }
    int CloseCount() const { return CloseCount_; }

    bool Connected() const override { return !Closed_; }
    void Close() override;
    void Interrupt() override { Interrupted_ = true; }
    void Cork(bool on) override { Corks.emplace_back(on, Output.size()); }
    std::string PeerIP() const override { return IP; }
    int PeerPort() const override { return Port; }

protected:
    int DoWaitReadable(int timeoutMs, int& errorCode) override;
    std::int64_t DoRecv(void* buffer, std::int64_t count, int& errorCode) override;
    std::int64_t DoSend(const void* buffer, std::int64_t count, int& errorCode) override;

private:
    std::size_t Position_ = 0;
    bool Closed_ = false;
    int CloseCount_ = 0;
    std::atomic<bool> Interrupted_{false};
};
