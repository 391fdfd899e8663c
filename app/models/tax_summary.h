#pragma once

#include <QJsonObject>

// The tax figures of the period the server reports (a year and a month): input tax deductible, output tax and the
// net payable, which is a credit carried forward when below 0.
struct TaxSummary {
    int year = 0;
    int month = 0;
    double inputTax = 0;
    double outputTax = 0;
    int inputCount = 0;
    int outputCount = 0;
    double inputAmount = 0;
    double outputAmount = 0;
    double netPayable = 0;

    // Tax to pay (0 included) rather than a credit, in whole cents.
    bool payable() const;

    static TaxSummary fromJson(const QJsonObject &o);
};
