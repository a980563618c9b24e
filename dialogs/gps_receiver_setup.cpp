/*
 * Sends text commands to a GPS receiver over a serial gate and works out from the replies which
 * application it runs. DetectApplication goes through SendCommand to ReadApplicationReply, which
 * gathers bytes in the attached buffer and lets ClassifyReply name the kind. That kind is kept in
 * application_, which EnableMessages uses to choose its sentences, so detection comes first.
 * GpsApplicationChange drives the same object through a switch in timed steps and shares its
 * clock.
 */
#include "dialogs/gps_receiver_setup.h"

#include <cstring>

namespace tessaro {

namespace {

// The names a reply carries and the kind each stands for, in the order they decide.
struct NamedKind {
    const char* name;
    uint32_t kind;
};
// Searched top to bottom, so a reply holding two of these names gets the kind listed first.
constexpr NamedKind kDeciding[] = {
    {"ATTITUD", kGpsHeading}, {"AUTODIFF", kGpsAutoDifferential}, {"MFA", kGpsAutoDifferentialRtk}};

}  // namespace

bool GpsReceiverSetup::AttachGate(ICommunicationStreamRS232* gate, uint8_t* buffer, uint32_t size) {
    if (buffer && size) std::memset(buffer, 0, size);
    buffer_ = buffer;
    bufferSize_ = size;
    stream_ = gate;
    if (stream_) stream_->SetBaudRate(kRate);
    return true;
}

void GpsReceiverSetup::DetachGate() {
    stream_ = nullptr;
    buffer_ = nullptr;
    bufferSize_ = 0;
}

bool GpsReceiverSetup::SetPortRate() {
    if (stream_) stream_->SetBaudRate(kRate);
    return true;
}

uint32_t GpsReceiverSetup::ClassifyReply(const std::string& reply) {
    if (reply.size() <= 4 || reply.find("$>") == std::string::npos) return kGpsNone;
    for (const NamedKind& n : kDeciding)
        if (reply.find(n.name) != std::string::npos) return n.kind;
    // Of the two, the one named first decides.
    const size_t rtk = reply.find("LOCRTK");
    const size_t waas = reply.find("WAAS");
    if (rtk == std::string::npos && waas == std::string::npos) return kGpsNone;
    // npos is the largest size_t, so an absent name loses the comparison: LOCRTK at 8 without WAAS
    // gives RTK, and WAAS alone gives differential.
    return rtk < waas ? kGpsRtk : kGpsDifferential;
}

bool GpsReceiverSetup::ReadApplicationReply(uint32_t timeoutMs, bool giveUpWhenSilent) {
    const uint64_t start = clock_.NowMs();
    application_ = kGpsNone;
    if (!buffer_ || bufferSize_ < 2) return false;
    for (int passes = 1;; ++passes) {
        // Checked between passes, so a pass in progress can run beyond the limit while bytes keep
        // arriving.
        if (clock_.NowMs() - start > timeoutMs) return false;
        // One pass: bytes while they keep coming within 20 ms, up to a line feed and a
        // carriage return; the buffer stays zero-terminated. The buffer is cleared
        // first, so bytes of a longer earlier pass cannot be read as part of this one.
        std::memset(buffer_, 0, bufferSize_);
        uint32_t stored = 0;
        while (stored < bufferSize_ - 1 && stream_->WaitForBytes(1, kByteWaitMs)) {
            uint32_t got = 0;
            if (!stream_->Read(buffer_ + stored, 1, &got) || got == 0) break;
            ++stored;
            if (stored >= 2 && buffer_[stored - 1] == '\r' && buffer_[stored - 2] == '\n') break;
        }
        // Passes count here whether silent or not. With no bytes at all the sixth pass gives up,
        // after roughly 6 x 20 = 120 ms instead of the full timeout.
        if (passes > kSilentPasses && stored == 0 && giveUpWhenSilent) return false;
        const std::string reply(reinterpret_cast<const char*>(buffer_), stored);
        if (reply.find("$>") != std::string::npos) replied_ = true;
        application_ = ClassifyReply(reply);
        if (application_ != kGpsNone) return true;
    }
}

bool GpsReceiverSetup::SendCommand(const std::string& text, uint32_t timeoutMs,
                                   bool giveUpWhenSilent) {
    if (!stream_) return false;
    // Old input is dropped before the write, so that an earlier command's answer is not taken for
    // this one's.
    stream_->DiscardInput();
    const std::string line = text + "\r";
    if (!stream_->Write(line.data(), uint32_t(line.size()))) return false;
    stream_->DrainOutput();
    // With no wait, true says that the text was written, not that the receiver answered.
    if (timeoutMs == 0) return true;
    return ReadApplicationReply(timeoutMs, giveUpWhenSilent);
}

uint32_t GpsReceiverSetup::DetectApplication() {
    replied_ = false;
    for (int i = 0; i < kDetectTries; ++i) {
        if (!stream_) continue;
        if (!SendCommand("$JOFF", 0, false)) continue;
        if (SendCommand("$JAPP", kReplyWaitMs, true)) break;
    }
    return application_;
}

bool GpsReceiverSetup::EnableMessages() {
    if (!SendCommand("$JASC,GPGGA,10", 0, false) || !SendCommand("$JASC,GPVTG,10", 0, false))
        return false;
    if (application_ == kGpsHeading) return SendCommand("$JASC,HEHDT,10\r\n", 0, false);
    return SendCommand("$JASC,GPGSV,1", 0, false) && SendCommand("$JASC,GPRMC,1", 0, false);
}

bool GpsApplicationChange::Start() {
    if (gps_.Application() == kGpsHeading) {
        Finish(kGpsHeading);
        return false;
    }
    if (!gps_.SendCommand("$JAPP,OTHER", 0, false)) {
        Finish(kGpsNone);
        return false;
    }
    step_ = Step::kAfterSwitch;
    since_ = gps_.Clock().NowMs();
    return true;
}

bool GpsApplicationChange::Tick() {
    const uint64_t now = gps_.Clock().NowMs();
    switch (step_) {
        case Step::kIdle: return true;
        // With Start at 10000 ms, a tick at 13010 sends "$JOFF"; the next wait counts from that
        // tick, so "$JAPP" goes out at 15010 or later.
        case Step::kAfterSwitch:
            if (now - since_ < kAfterSwitchMs) return false;
            if (!gps_.SendCommand("$JOFF", 0, false)) {
                Finish(kGpsNone);
                return true;
            }
            step_ = Step::kAfterOff;
            since_ = now;
            return false;
        case Step::kAfterOff:
            if (now - since_ < kAfterOffMs) return false;
            // Unlike the earlier steps this call waits for the reply, up to about 500 ms, and on
            // success has already set the kind in gps_.
            Finish(gps_.SendCommand("$JAPP", GpsReceiverSetup::kReplyWaitMs, true)
                       ? gps_.Application()
                       : kGpsNone);
            return true;
    }
    return true;
}

void GpsApplicationChange::Finish(uint32_t kind) {
    step_ = Step::kIdle;
    result_ = kind;
    // A failed switch also clears the kind held by gps_, so the one known before the switch does
    // not linger.
    if (kind == kGpsNone) gps_.SetApplication(kGpsNone);
}

}  // namespace tessaro
