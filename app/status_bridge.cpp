/*
 * Turns UTF-8 status, message and error texts into UTF-16 and passes them to the one target given
 * to Setup. A message by id is composed first, through the bridge's five reused buffers, and then
 * arrives as ordinary status text. Errors go to the handler the target returns at that moment.
 */
#include "app/status_bridge.h"

#include "base/localizer.h"

namespace tessaro {

namespace {

// Null gives an empty string, so a null status text still reaches the target, as an empty one.
std::u16string Wide(const char* text) { return text ? Utf8ToUtf16(text) : std::u16string(); }

}  // namespace

std::u16string FormatMessageById(uint32_t id, const char* t1, const char* t2, const char* t3,
                                 const char* t4, const char* t5,
                                 std::array<std::u16string, 5>& buffers) {
    const char* texts[5] = {t1, t2, t3, t4, t5};
    const char16_t* args[5] = {};
    for (int i = 0; i < 5; ++i) {
        // Without this, a null or empty argument would repeat the text of an earlier call.
        buffers[i].clear();
        if (texts[i] && texts[i][0]) buffers[i] = Utf8ToUtf16(texts[i]);
        // Taken after the assignment, which may move the storage; never null. With "A", null, "B"
        // the loader gets "A", "", "B" and stops before "B".
        args[i] = buffers[i].c_str();
    }
    // The loader's argument chain stops at the first empty text.
    return Localizer::LoadStringW(id, args[0], args[1], args[2], args[3], args[4]);
}

void StatusHandlerBridge::Setup(IStatusHandlerW* target, Localizer* localizer) {
    target_ = target;
    localizer_ = localizer;
    for (std::u16string& b : buffers_) b.clear();
}

bool StatusHandlerBridge::IsAborted(uint32_t ms) {
    return target_ != nullptr && target_->IsAborted(ms);
}

void StatusHandlerBridge::SetStatusText(const char* text) {
    // The converted text lives only until this call returns.
    if (target_) target_->SetStatusText(Wide(text).c_str());
}

void StatusHandlerBridge::SetProgress(uint32_t position, uint32_t total) {
    if (target_) target_->SetProgress(position, total);
}

void StatusHandlerBridge::ReportNumber(int32_t value) {
    if (target_) target_->ReportNumber(value);
}

void StatusHandlerBridge::SetDetailText(const char* text) { SetStatusText(text); }

void StatusHandlerBridge::SetStatusLogging(bool on) {
    if (target_) target_->SetStatusLogging(on);
}

void StatusHandlerBridge::ShowMessageById(uint32_t id, const char* t1, const char* t2,
                                          const char* t3, const char* t4, const char* t5) {
    if (!target_) return;
    const std::u16string text = FormatMessageById(id, t1, t2, t3, t4, t5, buffers_);
    target_->SetStatusText(text.c_str());
}

void StatusHandlerBridge::ReportError(uint32_t code, const char* text) {
    if (!target_) return;
    // Without an error handler the error is dropped, not shown as status text.
    if (IErrorHandlerExW* errors = target_->GetErrorHandler())
        errors->ReportError(code, Wide(text).c_str());
}

}  // namespace tessaro
