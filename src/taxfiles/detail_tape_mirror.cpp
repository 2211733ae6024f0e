#include "taxfiles/detail_tape_mirror.h"

#include <cstdio>

#include "taxfiles/tax_dates.h"

namespace taxfiles {

namespace {

// Text gathered before it goes to the file.
constexpr size_t kDrainSize = 64 * 1024;

}  // namespace

int DetailTapeMirror::KindOf(uint16_t type) {
    switch (type) {
        case detailtape::kFiscalCoupon:
            return mirror::kMirrorCoupon;
        case detailtape::kReductionZ:
            return mirror::kMirrorReductionZ;
        case detailtape::kFiscalMemoryReading:
        case detailtape::kDetailTapeReading:
            return mirror::kMirrorFiscalMemoryReading;
        case detailtape::kReadingX:
        case detailtape::kDayStart:
            return mirror::kMirrorReadingX;
        case detailtape::kManagementReport:
            return mirror::kMirrorManagementReport;
        case detailtape::kCardVoucher:
            return mirror::kMirrorCardVoucher;
        case detailtape::kNonFiscalVoucher:
            return mirror::kMirrorNonFiscalVoucher;
        case detailtape::kCouponCancellation:
        case detailtape::kNonFiscalCancellation:
            return mirror::kMirrorCancellation;
        default:
            return 0;
    }
}

bool DetailTapeMirror::Open(const std::string& path, const std::string&, int kindMask) {
    writeFailed_ = false;
    text_ = std::make_unique<mirror::DocumentMirrorText>(kindMask);
    return file_.Open(path);
}

bool DetailTapeMirror::Drain() {
    if (!text_ || !file_.IsOpen()) return false;
    if (!file_.Write(text_->Take())) writeFailed_ = true;
    return !writeFailed_;
}

bool DetailTapeMirror::Close() {
    const bool drained = Drain();
    text_.reset();
    if (!drained) {
        file_.Discard();
        return false;
    }
    return file_.Commit();
}

void DetailTapeMirror::Discard() {
    text_.reset();
    file_.Discard();
}

void DetailTapeMirror::OnDocumentStart(const detailtape::DocumentHead& head) {
    if (!text_) return;
    const std::string ymd = DateTextFromDayNumber(head.day);
    char date[16] = "";
    if (ymd.size() == 8) {
        std::snprintf(date, sizeof date, "%.2s/%.2s/%.4s", ymd.c_str() + 6, ymd.c_str() + 4,
                      ymd.c_str());
    }
    char time[16];
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", head.seconds / 3600 % 100,
                  head.seconds / 60 % 60, head.seconds % 60);
    text_->Begin(KindOf(head.type), head.coo, date, time);
}

void DetailTapeMirror::OnPrintedLine(const detailtape::DocumentHead&, std::string_view line) {
    if (text_) text_->Line(line);
}

void DetailTapeMirror::OnDocumentEnd(const detailtape::DocumentHead&,
                                     const detailtape::DocumentEnd&) {
    if (!text_) return;
    text_->End();
    if (text_->Pending() >= kDrainSize) Drain();
}

}  // namespace taxfiles
