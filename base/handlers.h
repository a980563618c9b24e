// Handler interfaces through which long library operations ask whether to abort,
// show status text and progress, and report errors as (code, text).
//
// A null handler is allowed wherever one is taken: then nothing is asked or shown and
// errors go only to the caller's last error. The free helpers below make that rule
// one call at each use. Handlers are called on the caller's thread; implementations
// that drive a window must be called on the user-interface thread.
// Wide texts are zero-terminated UTF-16 (char16_t).
#pragma once

#include <cstdint>

namespace tessaro {

class IAbortHandler {
public:
    // Slot 0: nonzero when the running operation is to be aborted. The argument is a
    // time in milliseconds the handler may spend (transfer engines pass 1 while they
    // wait for packets, 0 elsewhere).
    virtual bool IsAborted(uint32_t ms) = 0;

protected:
    virtual ~IAbortHandler() = default;
};

class IErrorHandler {
public:
    virtual void ReportError(uint32_t code, const char* text) = 0;

protected:
    virtual ~IErrorHandler() = default;
};

class IErrorHandlerW {
public:
    virtual void ReportError(uint32_t code, const char16_t* text) = 0;

protected:
    virtual ~IErrorHandlerW() = default;
};

class IErrorHandlerExW : public IErrorHandlerW {
public:
    virtual void ReportErrorEx(uint32_t code, const char16_t* text) = 0;

protected:
    ~IErrorHandlerExW() override = default;
};

// Narrow status handler; slots in order after IsAborted.
class IStatusHandler : public IAbortHandler {
public:
    virtual void SetStatusText(const char* text) = 0;
    virtual void SetProgress(uint32_t position, uint32_t total) = 0;
    virtual void ReportNumber(int32_t value) = 0;
    // The status text shown to the user as progress ("Connecting at %lu", "Saving ").
    virtual void SetDetailText(const char* text) = 0;
    // The error handler that errors go to, or null.
    virtual IErrorHandler* GetErrorHandler() = 0;
    // Shows the string of that id in the user's language with %1..%5 replaced.
    virtual void ShowMessageById(uint32_t id, const char* t1, const char* t2, const char* t3,
                                 const char* t4, const char* t5) = 0;
    // Whether status texts are also listed in the progress window's message list (a
    // long read switches it off, so that its running count does not bury the list).
    virtual void SetStatusLogging(bool on) {}

protected:
    ~IStatusHandler() override = default;
};

// Wide status handler: the same slots, wide texts in SetStatusText and SetDetailText.
class IStatusHandlerW : public IAbortHandler {
public:
    virtual void SetStatusText(const char16_t* text) = 0;
    virtual void SetProgress(uint32_t position, uint32_t total) = 0;
    virtual void ReportNumber(int32_t value) = 0;
    virtual void SetDetailText(const char16_t* text) = 0;
    virtual IErrorHandlerExW* GetErrorHandler() = 0;
    virtual void ShowMessageById(uint32_t id, const char* t1, const char* t2, const char* t3,
                                 const char* t4, const char* t5) = 0;
    virtual void SetStatusLogging(bool on) {}

protected:
    ~IStatusHandlerW() override = default;
};

// ---- Null-safe calls ------------------------------------------------------------

// False for a null handler.
inline bool AskAbort(IAbortHandler* handler, uint32_t ms) {
    return handler != nullptr && handler->IsAborted(ms);
}

// The status handler's error handler, or null.
inline IErrorHandler* ErrorHandlerOf(IStatusHandler* status) {
    return status ? status->GetErrorHandler() : nullptr;
}

// Named apart from the interface slot so that implementations can call it unqualified.
inline void ReportErrorTo(IErrorHandler* handler, uint32_t code, const char* text) {
    if (handler) handler->ReportError(code, text);
}

// Hands (code, text) to the status handler's error handler, when there is one.
inline void ReportStatusError(IStatusHandler* status, uint32_t code, const char* text) {
    ReportErrorTo(ErrorHandlerOf(status), code, text);
}

inline void ShowStatusText(IStatusHandler* status, const char* text) {
    if (status) status->SetStatusText(text);
}

inline void ShowDetailText(IStatusHandler* status, const char* text) {
    if (status) status->SetDetailText(text);
}

inline void ShowProgress(IStatusHandler* status, uint32_t position, uint32_t total) {
    if (status) status->SetProgress(position, total);
}

}  // namespace tessaro
