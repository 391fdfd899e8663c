#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

// A payment QR code as a server sends it, drawn 220 × 220 and centred: an SVG document, or a data address of a
// picture ("data:image/png;base64,…", "data:image/svg+xml;base64,…" or "data:image/svg+xml,<svg…"). Nothing is
// fetched: an address is not drawn, and an SVG document draws without what it names outside itself. A code that
// cannot be drawn shows the failure text.
class QrCodeView : public QWidget
{
    Q_OBJECT
public:
    explicit QrCodeView(QWidget *parent = nullptr);

    void setCode(const std::optional<QString> &code);
    void setFailureText(const QString &text) { m_failureText = text; }
    // The code could be drawn.
    bool isDrawable() const { return m_drawable; }
    // Whether code can be drawn, without a view.
    static bool drawable(const QString &code);

    QSize sizeHint() const override { return QSize(220, 220); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // The picture of a data address, or the SVG document (of the code itself or of its data address).
    struct Decoded {
        QImage image;
        QByteArray svg;
    };
    static Decoded decode(const QString &code);

    QString m_code;
    QByteArray m_svg;
    QImage m_image;
    QString m_failureText = QStringLiteral("二维码无法显示");
    bool m_drawable = false;
    bool m_hasCode = false;
};
