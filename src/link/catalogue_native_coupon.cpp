// Native group 1: the fiscal coupon.

#include "link/catalogue_builders.h"

namespace printerlink {
namespace {

using namespace builder;

constexpr SlotLayout kCouponStatusSlots[] = {{6, 8},  {7, 14}, {8, 14}, {9, 5},  {10, 5}, {11, 5},
                                             {12, 8}, {13, 4}, {14, 4}, {15, 4}, {16, 0}};
constexpr NativeCommandShape kCouponStatus{"0A0A", ExtAlways0000,     0, NullBlock::kCodeAlone,
                                           "",     kCouponStatusSlots};

TransportStatus BuildCouponStatus(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kCouponStatus, p, r);
}

constexpr NativeEntry kCouponCommands[] = {
    {catalogue::kNativeCouponStatus, BuildCouponStatus},
};

}  // namespace

std::span<const NativeEntry> NativeFiscalCouponCommands() { return kCouponCommands; }

}  // namespace printerlink
