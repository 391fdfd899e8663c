/*
 * Turns a code string into either a raster image or an SVG document and paints it centred, as
 * large as the widget allows. setCode decodes once and keeps the result with a drawable flag, and
 * paintEvent works from those members alone. The static check runs the same decoding, so it agrees
 * with what a view would draw.
 */
#include "qr_code_view.h"

#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>

QrCodeView::QrCodeView(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(220, 220);
}

QrCodeView::Decoded QrCodeView::decode(const QString &code)
{
    Decoded d;
    // Text without this prefix is taken as SVG, a web address included; that fails to parse as a
    // document and so counts as not drawable.
    if (!code.startsWith(QLatin1String("data:image/"))) {
        d.svg = code.toUtf8();
        return d;
    }
    // The first comma ends the header; later ones belong to the payload. Without a comma both
    // results stay empty.
    const qsizetype comma = code.indexOf(QLatin1Char(','));
    if (comma < 0)
        return d;
    const QString head = code.left(comma);
    const QByteArray payload = code.mid(comma + 1).toLatin1();
    const QByteArray bytes = head.endsWith(QLatin1String(";base64")) ? QByteArray::fromBase64(payload)
                                                                     : QUrl::fromPercentEncoding(payload).toUtf8();
    if (head.startsWith(QLatin1String("data:image/svg+xml")))
        d.svg = bytes;
    else
        d.image.loadFromData(bytes);
    return d;
}

bool QrCodeView::drawable(const QString &code)
{
    const Decoded d = decode(code);
    if (!d.image.isNull())
        return true;
    return !d.svg.isEmpty() && QSvgRenderer(d.svg).isValid();
}

void QrCodeView::setCode(const std::optional<QString> &code)
{
    // The flag is compared too because Qt treats a null and an empty string as equal: no code
    // paints nothing, an empty code paints the failure text.
    if (m_hasCode == code.has_value() && m_code == code.value_or(QString()))
        return;
    m_hasCode = code.has_value();
    m_code = code.value_or(QString());
    const Decoded d = code ? decode(*code) : Decoded{};
    m_image = d.image;
    m_svg = d.svg;
    m_drawable = !m_image.isNull() || (!m_svg.isEmpty() && QSvgRenderer(m_svg).isValid());
    update();
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = rect();
    if (m_drawable && !m_image.isNull()) {
        // A 100 × 50 image becomes 220 × 110, drawn from (0, 55).
        const QSizeF size = QSizeF(m_image.size()).scaled(area.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size), m_image);
        return;
    }
    if (m_drawable) {
        // Drawn without fetching anything the document names.
        QSvgRenderer renderer(m_svg);
        QSizeF size = renderer.defaultSize();
        if (size.isEmpty())
            size = area.size();
        size.scale(area.size(), Qt::KeepAspectRatio);
        renderer.render(&p, QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size));
        return;
    }
    if (m_hasCode) {
        p.setPen(ErpTheme::semantic().textMuted);
        p.setFont(ErpText::caption().font());
        p.drawText(area.adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextWordWrap, m_failureText);
    }
}
