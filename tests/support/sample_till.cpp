// The sample business's till services: the store's printers, signed receipt pages and pushes to the printers
// the server drives, and WeChat Pay collection (QR orders the customer scans, and payment codes the cashier
// scans). The WeChat side behaves like a sandbox: a QR order is paid on its third query, a payment code
// ending in "0000" waits for the customer's password until it is checked again.
#include "fake_server.h"
#include "sample_business.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>

namespace SampleBusiness {

namespace {

// An order's state moves one way. A QR order starts at NOTPAY and ends at SUCCESS or CLOSED; a
// payment-code charge starts at SUCCESS, or at USERPAYING until a check settles it. The
// transaction id stays empty until the state becomes SUCCESS, and the two are set together.
struct Trade {
    QString outTradeNo;
    double amount = 0;
    QString description;
    QString state; // NOTPAY, USERPAYING, SUCCESS, CLOSED
    // Counts native-query calls made while the order is NOTPAY; other states leave it alone.
    int queries = 0;
    QString transactionId;
    QJsonObject nativeAnswer; // the answer a repeated create gets
};

// QR orders and payment-code charges share one table keyed by order number, so a number used by
// one kind is also found by the other.
struct Till {
    QString baseUrl;
    QHash<QString, Trade> trades;
    int nextTransaction = 1;
};

// The entries differ on purpose in shape as well as content: is_active comes as true, false or the
// number 1, message as null, text or absent, and only the network printer has an ip and port. A
// client reading the list meets all of these forms.
const QJsonArray &printers()
{
    static const QJsonArray list{
        QJsonObject{{"id", 1},
                    {"name", "收银台网口热敏机"},
                    {"type", "network"},
                    {"form", "thermal"},
                    {"paper", "80mm"},
                    {"ip", "192.168.1.120"},
                    {"port", 9100},
                    {"brand_label", "佳博 GP-L80160"},
                    {"is_default", true},
                    {"is_active", true},
                    {"message", QJsonValue()}},
        QJsonObject{{"id", 2},
                    {"name", "易联云 K4 云打印"},
                    {"type", "yilianyun"},
                    {"form", "thermal"},
                    {"paper", "58mm"},
                    {"brand_label", "易联云 K4"},
                    {"is_default", false},
                    {"is_active", 1},
                    {"message", "设备离线"}},
        QJsonObject{{"id", 3},
                    {"name", "办公室激光打印机"},
                    {"type", "usb"},
                    {"form", "laser"},
                    {"paper", "A4"},
                    {"brand_label", "惠普 M126nw"},
                    {"is_default", false},
                    {"is_active", true}},
        QJsonObject{{"id", 4},
                    {"name", "仓库针式打印机"},
                    {"type", "usb"},
                    {"form", "dot"},
                    {"paper", "241x140"},
                    {"brand_label", "映美 FP-312K"},
                    {"is_default", false},
                    {"is_active", false}},
    };
    return list;
}

// Used both to make a receipt link and to check it, so the two sides must pass the same three
// texts. The expiry is taken as text so the page can hash exactly what stood in the link. The
// result is the first 24 hex digits, which is 12 bytes of the hash.
QString signatureOf(const QString &saleId, const QString &paper, const QString &expires)
{
    // The separators keep neighbouring fields apart: without them sale 1 on "58mm" and sale 15 on
    // "8mm" would both hash "158mm".
    const QByteArray text = (saleId + '|' + paper + '|' + expires + "|sample-secret").toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(24));
}

// The digits after a path prefix, or an empty text.
QString idAfter(const FakeRequest &r, const QString &prefix)
{
    // The prefix is cut by length and not compared, so a handler must pass the prefix of its own
    // route.
    const QString rest = r.path.mid(prefix.size());
    // One to ten digits with no leading zero: "42" passes, while "0", "042" and "42/x" give an
    // empty text, which callers answer as a missing sale.
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,9}$"));
    return digits.match(rest).hasMatch() ? rest : QString();
}

FakeResponse refused(const QString &message, int status = 422)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

// A QR-like picture drawn from the order number: three finder squares and modules from its hash. It is not
// a code WeChat can read; it only stands where the real one would.
QString qrSvg(const QString &seed)
{
    // The grid is 25 by 25, so 625 modules need a bit each.
    const int n = 25;
    // One SHA-512 gives only 512 bits, so a second hash is appended. Together they hold 1024, and
    // the modulo below never has to wrap.
    const QByteArray hash = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha512) +
                            QCryptographicHash::hash(seed.toUtf8() + "2", QCryptographicHash::Sha512);
    // Answers 1 for dark, 0 for light and -1 for a module outside the finder squares, which is
    // then filled from the hash. The squares start at (0,0), (18,0) and (0,18).
    auto finder = [n](int x, int y) {
        for (const auto &[fx, fy] : {std::pair(0, 0), std::pair(n - 7, 0), std::pair(0, n - 7)}) {
            const int dx = x - fx, dy = y - fy;
            // The range runs one module past the 7 by 7 square on each side to take in its light
            // border.
            if (dx >= -1 && dx <= 7 && dy >= -1 && dy <= 7) {
                if (dx < 0 || dy < 0 || dx > 6 || dy > 6)
                    return 0; // the light border
                // Dark are the outer edge and the 3 by 3 centre. At dx 1, dy 3 neither holds, so
                // the gap between them stays light.
                const bool ring = dx == 0 || dy == 0 || dx == 6 || dy == 6;
                const bool core = dx >= 2 && dx <= 4 && dy >= 2 && dy <= 4;
                return ring || core ? 1 : 0;
            }
        }
        return -1;
    };
    QString path;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            int dark = finder(x, y);
            if (dark < 0) {
                const int bit = y * n + x;
                // Bits are read from the lowest up: x 3, y 2 is bit 53, which is bit 5 of byte 6.
                dark = (quint8(hash.at((bit / 8) % hash.size())) >> (bit % 8)) & 1;
            }
            // Each dark module becomes a unit square shifted by 2. With the view box of n + 4 = 29
            // this leaves a blank margin of two modules on every side.
            if (dark)
                path += QStringLiteral("M%1 %2h1v1h-1z").arg(x + 2).arg(y + 2);
        }
    }
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %1\" shape-rendering=\"crispEdges\">"
               "<rect width=\"%1\" height=\"%1\" fill=\"#fff\"/><path fill=\"#111\" d=\"%2\"/></svg>")
        .arg(n + 4)
        .arg(path);
}

// Each call uses up a number, so it is called only at the moment a trade becomes SUCCESS. The
// counter is padded to ten digits: the first trade ends in 0000000001.
QString transactionId(Till &till)
{
    return QStringLiteral("42000020%1%2")
        .arg(sampleNow().date().toString(QStringLiteral("yyyyMMdd")))
        .arg(till.nextTransaction++, 10, 10, QLatin1Char('0'));
}

QJsonObject tradeState(const Trade &t)
{
    // The paid flag is worked out from the state, so the two cannot disagree in an answer.
    QJsonObject o{{"out_trade_no", t.outTradeNo},
                  {"paid", t.state == QLatin1String("SUCCESS")},
                  {"trade_state", t.state},
                  {"amount", t.amount}};
    if (!t.transactionId.isEmpty())
        o.insert("transaction_id", t.transactionId);
    return o;
}

// The number and amount of a create or charge; the refusal when they are unusable.
std::optional<FakeResponse> checkOrder(const QJsonObject &body)
{
    const QString number = body.value("out_trade_no").toString();
    // A missing or non-text number reads as empty and is refused here, so no trade is ever stored
    // under an empty key.
    if (number.isEmpty() || number.size() > 32)
        return refused("商户订单号须为 1 到 32 个字符");
    // The amount must be a JSON number: "12.50" sent as text is refused just like 0 or a negative
    // value.
    if (!body.value("amount").isDouble() || body.value("amount").toDouble() <= 0)
        return refused("收款金额必须大于 0");
    return std::nullopt;
}

// The order a request names, or none.
Trade *tradeOf(Till &till, const FakeRequest &r)
{
    // The pointer leads into the table itself, so changes made through it last. An insert may move
    // the entries, so it must not be used after one.
    auto it = till.trades.find(r.json().value("out_trade_no").toString());
    return it == till.trades.end() ? nullptr : &it.value();
}

// The state is left empty; the caller sets it before storing the trade. The body must have passed
// checkOrder first.
Trade newTrade(const QJsonObject &body)
{
    Trade t;
    t.outTradeNo = body.value("out_trade_no").toString();
    t.amount = body.value("amount").toDouble();
    t.description = body.value("description").toString();
    return t;
}

} // namespace

void installTill(FakeServer &server, std::weak_ptr<State> weak)
{
    // The handlers that need the till each hold a copy of this pointer, which keeps it alive after
    // this function returns.
    auto till = std::make_shared<Till>();
    // Copied once, so the server must already have its final address when this runs.
    till->baseUrl = server.baseUrl();

    server.on("GET", "/system/printers", signedIn(weak, [](const FakeRequest &) {
                  return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"items", printers()}}}});
              }));

    server.on("GET", "/pos/receipt/url/*", signedIn(weak, [till](const FakeRequest &r) {
                  const QString id = idAfter(r, QStringLiteral("/pos/receipt/url/"));
                  if (id.isEmpty())
                      return refused("销售单不存在", 404);
                  const QString paper = r.query.value("paper");
                  if (!QStringList{"58mm", "80mm", "241x140", "A4", "A5"}.contains(paper))
                      return refused("不支持的纸张尺寸：" + paper);
                  // The link lasts 600 seconds, the same figure the answer gives as expires_in;
                  // change both together.
                  const QString expires = QString::number(sampleNow().toSecsSinceEpoch() + 600);
                  const QString url = till->baseUrl + "/receipt-pages/" + id + "?paper=" + paper +
                                      "&expires=" + expires + "&sig=" + signatureOf(id, paper, expires);
                  return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"url", url}, {"expires_in", 600}}}});
              }));

    // The signed page itself, opened by the browser without the console's token.
    server.on("GET", "/receipt-pages/*", [](const FakeRequest &r) {
        const QString id = idAfter(r, QStringLiteral("/receipt-pages/"));
        const QString paper = r.query.value("paper"), expires = r.query.value("expires");
        // The signature is recomputed from the query, so changing the id, paper or expiry in the
        // link breaks it. An expiry that is not a number reads as 0 and counts as expired.
        if (id.isEmpty() || r.query.value("sig") != signatureOf(id, paper, expires) ||
            expires.toLongLong() < sampleNow().toSecsSinceEpoch())
            return FakeResponse::raw("<p>链接已失效，请回到收银台重新打印。</p>", "text/html; charset=utf-8", 403);
        // Roll sizes such as "58mm" double as a CSS width; sheet sizes such as "A4" do not, so
        // they get no limit.
        const bool roll = paper.endsWith(QLatin1String("mm"));
        const QString page =
            QStringLiteral("<!doctype html><html lang=\"zh-CN\"><meta charset=\"utf-8\"><title>销售小票 %1</title>"
                           "<body style=\"font-family:sans-serif;max-width:%2;margin:auto\"><h3>乌鲁木齐旗舰店</h3>"
                           "<p>销售单 XS%1 · 纸张 %3</p><table style=\"width:100%\">"
                           "<tr><td>若羌灰枣 500g × 2</td><td align=right>59.80</td></tr>"
                           "<tr><td>乌苏啤酒 620ml × 6</td><td align=right>48.00</td></tr>"
                           "<tr><td><b>合计</b></td><td align=right><b>107.80</b></td></tr></table>"
                           "<p>谢谢惠顾 · رەھمەت</p><script>window.print()</script></body></html>")
                .arg(id, roll ? paper : QStringLiteral("none"), paper);
        return FakeResponse::raw(page.toUtf8(), "text/html; charset=utf-8");
    });

    server.on(
        "POST", "/pos/receipt/push/*", signedIn(weak, [](const FakeRequest &r) {
            if (idAfter(r, QStringLiteral("/pos/receipt/push/")).isEmpty())
                return refused("销售单不存在", 404);
            // The network printer prints; the cloud printer is offline.
            const QJsonArray results{
                QJsonObject{{"printer", "收银台网口热敏机"}, {"status", "ok"}, {"message", "已出票"}},
                QJsonObject{
                    {"printer", "易联云 K4 云打印"}, {"status", "offline"}, {"message", "设备离线，请检查网络"}}};
            // The overall ok is true although one printer failed, so the failure shows only in the
            // message and the results.
            return FakeResponse::json(QJsonObject{
                {"data",
                 QJsonObject{{"ok", true}, {"message", "已推送到 1 台打印机，1 台未出票"}, {"results", results}}}});
        }));

    server.on("POST", "/pos/wechat/native", signedIn(weak, [till](const FakeRequest &r) {
                  const QJsonObject body = r.json();
                  if (auto bad = checkOrder(body))
                      return *bad;
                  // Sent again after a time-out: the same order.
                  if (const Trade *known = tradeOf(*till, r))
                      return FakeResponse::json(known->nativeAnswer);
                  Trade t = newTrade(body);
                  t.state = QStringLiteral("NOTPAY");
                  // The answer is kept in the trade before the insert, because the table stores a
                  // copy and a later change to t would not reach it.
                  t.nativeAnswer = QJsonObject{{"out_trade_no", t.outTradeNo},
                                               {"code_url", "weixin://wxpay/bizpayurl?pr=" + t.outTradeNo.right(10)},
                                               {"qr_svg", qrSvg(t.outTradeNo)},
                                               {"expires_in", 300},
                                               {"message", "请顾客使用微信扫一扫付款"}};
                  till->trades.insert(t.outTradeNo, t);
                  return FakeResponse::json(t.nativeAnswer);
              }));

    server.on(
        "POST", "/pos/wechat/native-query", signedIn(weak, [till](const FakeRequest &r) {
            Trade *t = tradeOf(*till, r);
            if (!t)
                return refused("订单不存在", 404);
            // Checked before the counter, so a closed order can never turn paid.
            if (t->state == QLatin1String("CLOSED"))
                return FakeResponse::json(QJsonObject{{"closed", true}, {"trade_state", "CLOSED"}, {"paid", false}});
            // The first two queries answer NOTPAY; the third changes the state and reports SUCCESS
            // in the same answer. Later queries skip this branch and keep the transaction id.
            if (t->state == QLatin1String("NOTPAY") && ++t->queries >= 3) {
                t->state = QStringLiteral("SUCCESS");
                t->transactionId = transactionId(*till);
            }
            QJsonObject o = tradeState(*t);
            if (t->state == QLatin1String("NOTPAY"))
                o.insert("message", "等待顾客扫码付款");
            return FakeResponse::json(o);
        }));

    server.on("POST", "/pos/wechat/native-close", signedIn(weak, [till](const FakeRequest &r) {
                  Trade *t = tradeOf(*till, r);
                  if (!t)
                      return refused("订单不存在", 404);
                  // Only a paid order is refused; closing an order twice succeeds both times.
                  if (t->state == QLatin1String("SUCCESS"))
                      return refused("订单已支付，不能关闭");
                  t->state = QStringLiteral("CLOSED");
                  return FakeResponse::json(QJsonObject{{"closed", true}, {"out_trade_no", t->outTradeNo}});
              }));

    server.on("POST", "/pos/wechat/micropay", signedIn(weak, [till](const FakeRequest &r) {
                  const QJsonObject body = r.json();
                  if (auto bad = checkOrder(body))
                      return *bad;
                  const QString code = body.value("auth_code").toString();
                  // Eighteen digits, the first two from 10 to 15.
                  static const QRegularExpression authCode(QStringLiteral("^1[0-5][0-9]{16}$"));
                  if (!authCode.match(code).hasMatch())
                      return refused("付款码无效，请让顾客刷新付款码后重试");
                  // A repeated charge gets the present state of the first one and takes no second
                  // payment, whatever code comes with it.
                  if (const Trade *known = tradeOf(*till, r))
                      return FakeResponse::json(tradeState(*known));
                  Trade t = newTrade(body);
                  if (code.endsWith(QLatin1String("0000"))) {
                      t.state = QStringLiteral("USERPAYING");
                  } else {
                      t.state = QStringLiteral("SUCCESS");
                      t.transactionId = transactionId(*till);
                  }
                  // Stored before the time-out answer below, or the later check would find no such
                  // order.
                  till->trades.insert(t.outTradeNo, t);
                  // The customer is still entering the password when the server gives up waiting for WeChat:
                  // the charge's outcome is unknown to the console until it checks.
                  if (t.state == QLatin1String("USERPAYING"))
                      return FakeResponse::json(QJsonObject{{"message", "微信支付响应超时"}}, 504);
                  return FakeResponse::json(tradeState(t));
              }));

    server.on("POST", "/pos/wechat/query", signedIn(weak, [till](const FakeRequest &r) {
                  Trade *t = tradeOf(*till, r);
                  // Unlike native-query, an unknown order here is a normal unpaid answer and not a
                  // 404.
                  if (!t)
                      return FakeResponse::json(
                          QJsonObject{{"paid", false}, {"trade_state", "NOTPAY"}, {"message", "未查询到支付记录"}});
                  // The customer has entered the password by the time the cashier checks.
                  if (t->state == QLatin1String("USERPAYING")) {
                      // One check is enough to settle the charge; further checks return the same
                      // transaction id.
                      t->state = QStringLiteral("SUCCESS");
                      t->transactionId = transactionId(*till);
                  }
                  return FakeResponse::json(tradeState(*t));
              }));
}

} // namespace SampleBusiness
