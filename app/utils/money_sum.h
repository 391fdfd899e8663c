#pragma once

// Money added up on the client, in whole cents: each amount is taken to the cent before it is added, so that
// 0.3 − 0.1 − 0.2 balances to exactly 0 and a long list never drifts into a "-0.00". An amount that is not a
// finite number, or beyond what cents can count, makes the sum not a number (shown as "—"), never a wrong figure.
class MoneySum
{
public:
    MoneySum &operator+=(double amount);
    MoneySum &operator-=(double amount);
    double value() const;

private:
    long long m_cents = 0;
    bool m_invalid = false;
};
