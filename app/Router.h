// The request router: every request of the browser is answered here, on its connection's thread.
//
// A GET is answered with the start page, a file of the web folder, the data API (the hive list,
// one hive's history) or the fall-back answer; any error on the way becomes the answer 555 with
// the error's text. The router holds no record: it takes the current one from its owner at the
// start of each request and uses that one to the end of the answer.
//
// An answer from the record is given only while the record file is still the one indexed: it is
// checked before the answer is built and again before the answer's last byte is sent (the server
// resets the connection when it has changed by then). A changed file gives the 555 answer with
// "Retry-After", since the record is loaded again in a moment.
#pragma once

#include "app/LoadedRecord.h"
#include "app/WebFileCache.h"
#include "http/IdHTTPRequestInfo.h"
#include "http/IdHTTPResponseInfo.h"

#include <functional>
#include <memory>
#include <string>

class TRouter {
public:
    using TTakeRecord = std::function<std::shared_ptr<TLoadedRecord>()>;

    // webFolder ends with "/"; takeRecord gives the loaded record, or raises why there is none.
    TRouter(std::string webFolder, TTakeRecord takeRecord);

    void CommandGet(const TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) const;

private:
    void Route(const TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) const;
    // Answers with the web-folder file fileName as contentType. Raises EFCreateError when the
    // file cannot be opened.
    void SendFile(const std::string& contentType, const std::string& fileName,
                  TIdHTTPResponseInfo& response) const;
    // The record, checked unchanged; raises why there is none or why it cannot be used.
    std::shared_ptr<TLoadedRecord> RequireRecord() const;
    // Answers with a body built from record: a small one read whole and checked at once, a large
    // one checked again before its last byte is sent.
    void AnswerFromRecord(TIdHTTPResponseInfo& response,
                          const std::shared_ptr<TLoadedRecord>& record,
                          std::unique_ptr<TStream> body) const;

    std::string WebFolder_;
    TTakeRecord TakeRecord_;
    mutable TWebFileCache WebFiles_; // the web folder's files, shared by all requests
};

// The string stream of the fall-back answer.
class TMyStringStream : public TStringStream {
public:
    explicit TMyStringStream(std::string text) : TStringStream(std::move(text)) {}
};
