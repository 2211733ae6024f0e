// Native group 1: the fiscal coupon.

#include "link/catalogue_builders.h"

namespace printerlink {

std::span<const NativeEntry> NativeFiscalCouponCommands() { return {}; }

}  // namespace printerlink
