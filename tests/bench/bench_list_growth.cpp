// A list grown by load-more to 10,000 rows: the cost of each appended page with its new rows scrolled into view
// and painted, late pages against early ones (page 1 holds the table's first paint and is no measure of growth),
// the first paint of a full table and the memory per row. Run on demand (not a ctest test); build without sanitizers
// for figures:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-bench --target
//   bench_list_growth QT_QPA_PLATFORM=offscreen build-bench/tests/bench_list_growth
#include "app/screens/list/erp_data_table.h"
#include "app/state/list/paginated_list_controller.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kPages = 500;
constexpr int kPerPage = 20;

struct Rec {
    qint64 id = 0;
    QString name;
    QString code;
    double amount = 0;
    bool active = true;
};

QJsonObject pageBody(int page)
{
    QJsonArray data;
    for (int i = 0; i < kPerPage; ++i) {
        const int id = (page - 1) * kPerPage + i + 1;
        data.append(QJsonObject{{"id", id},
                                {"name", QStringLiteral("商品名称 %1 大号").arg(id)},
                                {"code", QStringLiteral("SKU-%1").arg(id, 6, 10, QLatin1Char('0'))},
                                {"amount", id * 1.25},
                                {"status", id % 3 != 0}});
    }
    return FakePagedResource::envelope(data, page, kPages, kPages * kPerPage);
}

class RecList : public PaginatedListController<Rec>
{
public:
    RecList(ErpApiClient &api, bool overHttp)
        : PaginatedListController(api)
        , m_http(overHttp)
    {
        if (!overHttp)
            for (int p = 1; p <= kPages; ++p)
                m_bodies.append(pageBody(p));
    }

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override
    {
        if (m_http)
            return api().get(QStringLiteral("/items"), {{"page", QString::number(page)}});
        return ready(m_bodies.value(page - 1));
    }
    static QCoro::Task<ApiResult> ready(QJsonObject body) { co_return ApiResult::success(std::move(body)); }
    QList<Rec> parseItem(const QJsonObject &body) const override
    {
        QList<Rec> out;
        for (const QJsonObject &o : ErpApiClient::extractList(body))
            out.append({o.value("id").toInteger(), o.value("name").toString(), o.value("code").toString(),
                        o.value("amount").toDouble(), o.value("status").toBool()});
        return out;
    }
    qint64 idOf(const Rec &r) const override { return r.id; }

private:
    bool m_http;
    QList<QJsonObject> m_bodies;
};

QList<ErpColumn<Rec>> columns()
{
    return {
        {"名称", 280, [](const Rec &r) { return ErpCell::twoLine(r.name, r.code); }, Qt::AlignLeft | Qt::AlignVCenter,
         true},
        {"编码", 140, [](const Rec &r) { return ErpCell::mono(r.code); }},
        {"金额", 120, [](const Rec &r) { return ErpCell::plain(QString::number(r.amount)); },
         Qt::AlignRight | Qt::AlignVCenter},
        {"状态", 76, [](const Rec &r) { return ErpCell::badge(r.active ? "启用" : "停用", Qt::darkGreen); },
         Qt::AlignCenter},
        {"", 104,
         [](const Rec &) {
             return ErpCell::buttons({{"edit", "编辑", "edit", {}, [] {}},
                                      {"toggle", "停用", "pause_circle_outline", {}, [] {}},
                                      {"delete", "删除", "delete_outline", {}, [] {}}});
         },
         Qt::AlignRight | Qt::AlignVCenter},
    };
}

double rssMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double mean(const QList<double> &v, int from, int n)
{
    double s = 0;
    for (int i = from; i < from + n; ++i)
        s += v[i];
    return s / n;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

double threadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

struct Costs {
    QList<double> take;  // the answer taken: parse, de-duplicate, rows appended to the model (CPU)
    QList<double> paint; // the new rows scrolled into view and painted (CPU)
    QList<double> wall;  // both, with the request, as a user waits for it
};

// Grows the list to kPages pages; per-page costs in microseconds (index 0 is the first page).
Costs grow(RecList &list, ErpDataTable<Rec> &table, QList<QPair<int, double>> *memory)
{
    Costs c;
    QElapsedTimer t;
    for (int p = 1; p <= kPages; ++p) {
        t.start();
        const double cpu0 = threadCpuUs();
        QCoro::waitFor(p == 1 ? list.refresh() : list.loadMore());
        const double cpu1 = threadCpuUs();
        // As a user who scrolls on: the new rows on screen, drawn now.
        table.scrollToBottom();
        table.viewport()->repaint();
        QApplication::processEvents();
        c.take << cpu1 - cpu0;
        c.paint << threadCpuUs() - cpu1;
        c.wall << t.nsecsElapsed() / 1000.0;
        if (memory && p % 100 == 0)
            memory->append({table.rowCount(), rssMiB()});
    }
    return c;
}

void bind(RecList &list, ErpDataTable<Rec> &table)
{
    QObject::connect(&list, &PaginatedListBase::rowsReset, &table, [&] { table.setRows(list.items()); });
    QObject::connect(&list, &PaginatedListBase::rowsAppended, &table, [&](int first, int count) {
        QList<Rec> added;
        added.reserve(count);
        for (int i = first; i < first + count; ++i)
            added.append(list.at(i));
        table.appendRows(added);
    });
}

double worst(const QList<double> &v)
{
    return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Early appends (pages 2-51) against late ones (pages 451-500): a page's cost must not grow with the rows held.
void report(const char *title, const QList<double> &us)
{
    std::printf("%s\n", title);
    const QList<double> early = us.mid(1, 50);
    const QList<double> late = us.mid(kPages - 50, 50);
    std::printf("  page 1 (refresh, first paint)     %8.1f us\n", us[0]);
    std::printf("  pages 2-51: median %8.1f us, worst %8.1f us, mean %8.1f us\n", median(early), worst(early),
                mean(early, 0, int(early.size())));
    std::printf("  pages 451-500: median %8.1f us, worst %8.1f us, mean %8.1f us\n", median(late), worst(late),
                mean(late, 0, int(late.size())));
    std::printf("  late / early appends (medians)    %8.2f\n", median(late) / median(early));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FakeServer server;
    server.on("GET", "/items", [](const FakeRequest &r) {
        return FakeResponse::json(pageBody(qMax(1, r.query.value("page").toInt())));
    });
    auto client = server.makeClient();

    // In process: answers ready at once, so the figures are the list's and the table's own work.
    {
        const int widgetsBefore = int(QApplication::allWidgets().size());
        const double rssBefore = rssMiB();
        RecList list(*client, false);
        ErpDataTable<Rec> table(columns());
        table.resize(1280, 720);
        table.show();
        QApplication::processEvents();
        bind(list, table);
        const double rssStart = rssMiB();
        QList<QPair<int, double>> memory;
        const Costs c = grow(list, table, &memory);
        std::printf("Load-more to 10,000 rows, answers ready in process\n");
        report(" taking the answer (CPU: parse, de-duplicate, append to the model)", c.take);
        report(" repainting the table (CPU)", c.paint);
        report(" both (wall clock)", c.wall);

        std::printf("Memory (resident) and widgets while the list grows\n");
        std::printf("  before the table            %8.1f MiB\n", rssBefore);
        std::printf("  table shown, no rows        %8.1f MiB\n", rssStart);
        for (const auto &[rows, mib] : memory)
            std::printf("  %6d rows                 %8.1f MiB\n", rows, mib);
        if (memory.size() >= 2)
            std::printf("  per row (2,000 -> 10,000)   %8.0f bytes\n",
                        (memory.last().second - memory.first().second) * 1024 * 1024 /
                            (memory.last().first - memory.first().first));
        std::printf("  widgets: %d before, %d with 10,000 rows\n", widgetsBefore,
                    int(QApplication::allWidgets().size()));

        // First paint of a table that already holds 10,000 rows.
        ErpDataTable<Rec> fresh(columns());
        fresh.resize(1280, 720);
        QElapsedTimer t;
        t.start();
        fresh.setRows(list.items());
        const double setUs = t.nsecsElapsed() / 1000.0;
        t.restart();
        fresh.show();
        const QPixmap shot = fresh.grab();
        const double paintMs = t.nsecsElapsed() / 1e6;
        t.restart();
        fresh.verticalScrollBar()->setValue(fresh.verticalScrollBar()->maximum() / 2);
        fresh.grab();
        const double scrolledMs = t.nsecsElapsed() / 1e6;
        std::printf("Table of 10,000 rows\n");
        std::printf("  set rows                    %8.1f us\n", setUs);
        std::printf("  first paint (show + grab)   %8.2f ms\n", paintMs);
        std::printf("  paint after a jump to mid   %8.2f ms\n", scrolledMs);
        if (shot.isNull())
            return 1;
    }

    // Over HTTP against the fake server: what a user waits for per page.
    {
        RecList list(*client, true);
        ErpDataTable<Rec> table(columns());
        table.resize(1280, 720);
        table.show();
        bind(list, table);
        const Costs c = grow(list, table, nullptr);
        std::printf("Load-more to 10,000 rows over HTTP (fake server on 127.0.0.1)\n");
        report(" taking the answer (CPU, with the client's share)", c.take);
        report(" request to repainted table (wall clock)", c.wall);
    }
    return 0;
}
