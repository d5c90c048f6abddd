/*
 * Takes a connection's thread through its stages. BeforeRun checks the connection, sends the
 * greeting and calls OnConnect; Run has the server serve the connection and sorts socket failures
 * from other failures; AfterRun calls OnDisconnect; Cleanup returns the thread to the server. A
 * listener thread runs the server's listener step on its binding and closes that binding once the
 * run ends.
 */
#include "http/IdServerThreads.h"

#include "http/IdException.h"
#include "http/IdTCPServer.h"
#include "http/IdThreadMgr.h"
#include "platform/Sockets.h"

TIdPeerThread::~TIdPeerThread() {
    // The thread must have ended before its connection goes (the manager joins it first).
    Terminate();
    WaitFor();
}

void TIdPeerThread::ReportException(const std::exception& e) {
    // Without a server or an OnException handler, failures go unreported.
    if (!Server_ || !Server_->OnException)
        return;
    try {
        Server_->OnException(this, e);
    } catch (...) {
        // A failing report must not end more than the connection it reports on.
    }
}

void TIdPeerThread::BeforeRun() {
    if (!Connection_ || !Connection_->IOHandler()) {
        SetFreeOnTerminate(true);
        throw EIdTCPServerError("");
    }
    Connection_->IOHandler()->AfterAccept();
    if (!Server_->Greeting.Empty())
        Connection_->SendText(Server_->Greeting.FormattedReply());
    if (Server_->OnConnect)
        Server_->OnConnect(this);
    // The greeting or OnConnect may have closed the connection, and then the thread stops instead
    // of serving it.
    if (!Connection_->IsConnected())
        Stop();
}

void TIdPeerThread::Run() {
    try {
        if (!Server_->ServeConnection(this))
            throw EIdNoExecuteSpecified();
    } catch (const EIdSocketError& e) {
        ReportException(e);
        // Only an aborted or reset connection is hung up. The other socket errors, and the
        // closed-socket and graceful-close errors, are reported and end the run quietly; any other
        // exception is reported and raised again.
        if (e.LastError() == kWsaEconnaborted || e.LastError() == kWsaEconnreset)
            Connection_->Hangup();
    } catch (const EIdClosedSocket& e) {
        ReportException(e);
    } catch (const EIdConnClosedGracefully& e) {
        ReportException(e);
    } catch (const std::exception& e) {
        ReportException(e);
        throw;
    }
    if (!Connection_->IsConnected())
        Stop();
}

void TIdPeerThread::AfterRun() {
    if (Server_->OnDisconnect)
        Server_->OnDisconnect(this);
}

void TIdPeerThread::Cleanup() {
    Data.reset();
    // A thread whose run failed is not trusted with another connection.
    Server_->EndPeerThread(this, !RunFailed());
}

bool TIdPeerThread::IdleExpired() {
    return Manager_ && Manager_->RetireIdleThread(this);
}

TIdListenerThread::~TIdListenerThread() {
    Terminate();
    WaitFor();
}

void TIdListenerThread::Run() {
    Server_->ListenerStep(this);
}

void TIdListenerThread::AfterRun() {
    Binding_->CloseSocket();
}
