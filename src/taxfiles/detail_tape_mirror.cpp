/*
 * Turns detail-tape documents into mirror text and writes that text to an atomic output file.
 * OnDocumentStart formats the heading's date and time and begins the document in the renderer.
 * Printed lines are added to it, and OnDocumentEnd ends the document, writing to the file only
 * once the gathered text reaches the drain size. Close drains the rest and commits, or discards
 * the file when any write failed. Calls made without a renderer, before Open or after Close or
 * Discard, do nothing.
 */
#include "taxfiles/detail_tape_mirror.h"

#include "taxfiles/number_text.h"
#include "taxfiles/tax_dates.h"

namespace taxfiles {

namespace {

// Text gathered before it goes to the file.
constexpr size_t kDrainSize = 64 * 1024;

}  // namespace

// The two reading types share one kind, and so do the two cancellation types.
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
    // Each Open starts a fresh renderer and clears the failure left by an earlier run.
    text_ = std::make_unique<mirror::DocumentMirrorText>(kindMask);
    return file_.Open(path);
}

bool DetailTapeMirror::Drain() {
    if (!text_ || !file_.IsOpen()) return false;
    // A failed write is remembered while the text is still cleared, so every later drain returns
    // false and Close discards the file.
    if (!file_.Write(text_->Text())) writeFailed_ = true;
    text_->Clear();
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
    // DD/MM/YYYY, blank when the day has no date (made again only when the day changes);
    // HH:MM:SS.
    const std::string& ymd = ymdOf_(head.day);
    // The date is remade only when the day changes: an eight-character YYYYMMDD becomes
    // DD/MM/YYYY, and any other length leaves it blank.
    if (ymd != dateOf_) {
        dateOf_ = ymd;
        date_.clear();
        if (ymd.size() == 8) {
            date_.append(ymd, 6, 2).append(1, '/').append(ymd, 4, 2).append(1, '/');
            date_.append(ymd, 0, 4);
        }
    }
    time_.clear();
    // For example, 3661 seconds gives 01:01:01; hours are taken mod 100 to keep two digits.
    AppendZeroFilled(time_, head.seconds / 3600 % 100, 2);
    time_ += ':';
    AppendZeroFilled(time_, head.seconds / 60 % 60, 2);
    time_ += ':';
    AppendZeroFilled(time_, head.seconds % 60, 2);
    text_->Begin(KindOf(head.type), head.coo, date_, time_);
}

void DetailTapeMirror::OnPrintedLine(const detailtape::DocumentHead&, std::string_view line) {
    if (text_) text_->Line(line);
}

void DetailTapeMirror::OnDocumentEnd(const detailtape::DocumentHead&,
                                     const detailtape::DocumentEnd&) {
    if (!text_) return;
    text_->End();
    // The file is written in large chunks only.
    if (text_->Pending() >= kDrainSize) Drain();
}

}  // namespace taxfiles
