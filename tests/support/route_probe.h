#pragma once

#include "erp_ui/layout/erp_page_route.h"

#include <QCoroTask>
#include <QVariant>
#include <QWidget>

#include <optional>

// Runs a push to its end in the background; the test drives the route meanwhile and reads the answer here.
//   PushProbe probe;
//   runPush(opener, page, &probe);
//   ...
//   QTRY_VERIFY(probe.answer.has_value());
struct PushProbe {
    std::optional<QVariant> answer;
};

inline QCoro::Task<void> runPush(QWidget *opener, QWidget *page, PushProbe *probe)
{
    const QVariant result = co_await ErpPageRoute::push(opener, page);
    probe->answer = result;
}
