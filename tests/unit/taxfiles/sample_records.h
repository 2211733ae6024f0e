/*
 * Gives tests fixed sample values of every record kind in taxfiles::testing. Each Sample function
 * builds and returns a fresh struct, so a test can change its own copy without touching others.
 * The coupon, its items and its payment share a COO of 4567 and a CCF/counter of 321, so they read
 * as one sale. kSerial and kModel match the identity that SampleIdentity returns.
 */
#pragma once
// One document of each kind with values that differ in every field, so that a field written into
// its neighbour's place shows.

#include <string>

#include "taxfiles/tax_records.h"

namespace taxfiles::testing {

// The serial equals kSerial, and the model is kModel without its two trailing blanks, since 18
// characters plus 2 blanks make up its 20.
inline EcfIdentity SampleIdentity() { return {"BE091234567890123456", 'A', "MODELO ECF IF 7000"}; }
// The identity as the key block of a record shows it: serial and model each in 20 characters.
inline const std::string kSerial = "BE091234567890123456";
inline const std::string kModel = "MODELO ECF IF 7000  ";

// The totals agree: subtotal 4000 minus discount 400 plus increase 150 gives netTotal 3750.
inline CouponValues SampleCoupon() {
    CouponValues v;
    v.counter = 321;
    v.coo = 4567;
    v.date = "20150506";
    v.subtotal = 4000;
    v.discount = 400;
    v.discountKind = 'V';
    v.increase = 150;
    v.increaseKind = 'P';
    v.netTotal = 3750;
    v.cancelled = 'N';
    v.cancelledIncrease = 12;
    v.adjustmentOrder = 'D';
    v.consumerName = "MARIA DA SILVA";
    v.consumerTaxId = 12345678909;
    return v;
}

// The number argument lets a test build several items of one coupon that differ only in item
// number. coo and ccf equal SampleCoupon's coo and counter.
inline CouponItemValues SampleItem(int number = 1) {
    CouponItemValues v;
    v.coo = 4567;
    v.ccf = 321;
    v.itemNumber = number;
    v.code = "7891234567895";
    v.description = "ARROZ TIPO 1 5KG";
    v.quantity = 2500;
    v.unit = "KG";
    v.unitPrice = 1599;
    v.discount = 37;
    v.increase = 5;
    v.total = 3965;
    v.totalizer = "01T1800";
    v.status = 'P';
    v.cancelledQuantity = 500;
    v.cancelledValue = 800;
    v.cancelledIncrease = 1;
    v.rounded = true;
    v.quantityDecimals = 3;
    v.priceDecimals = 2;
    v.production = 'P';
    return v;
}

// The total holds as value 10000 minus discount 100 plus increase 50, which gives 9950. COO 4568
// follows the coupon's 4567.
inline NonFiscalItemValues SampleNonFiscalItem() {
    NonFiscalItemValues v;
    v.coo = 4568;
    v.gnf = 77;
    v.itemNumber = 2;
    v.description = "SUPRIMENTO";
    v.value = 10000;
    v.discount = 100;
    v.increase = 50;
    v.total = 9950;
    v.status = 'N';
    v.cancelledIncrease = 3;
    return v;
}

// The amount 3750 equals SampleCoupon's netTotal, and coo and ccf tie the payment to that coupon.
inline PaymentValues SamplePayment() {
    PaymentValues v;
    v.coo = 4567;
    v.ccf = 321;
    v.gnf = 0;
    v.name = "CARTAO CREDITO";
    v.amount = 3750;
    v.reversed = 'P';
    v.reversedAmount = 250;
    return v;
}

inline OtherDocumentValues SampleOtherDocument() {
    OtherDocumentValues v;
    v.coo = 4570;
    v.gnf = 78;
    v.grg = 9;
    v.cdc = 3;
    v.crz = 12;
    v.denomination = "RZ";
    v.date = "20150506";
    v.time = "221530";
    return v;
}

// The caller chooses sourceKind, and the identity comes from SampleIdentity, so it carries
// kSerial.
inline EcfIdentification SampleIdentification(const char* sourceKind) {
    EcfIdentification v;
    v.identity = SampleIdentity();
    v.ecfType = "ECF-IF";
    v.brand = "MARCA";
    v.softwareVersion = "01.02.03";
    v.softwareDate = "20140102";
    v.softwareTime = "101112";
    v.ecfNumber = "7";
    v.cnpj = "12.345.678/0001-90";
    v.ie = "111.222.333.444";
    v.sourceKind = sourceKind;
    return v;
}

}  // namespace taxfiles::testing
