#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// Kinds of status and the colour each draws in, the same in both themes.
enum class ErpStatusKind {
    draft,   // 0xFF6B7480 "草稿"
    pending, // 0xFFB45309
    active,  // 0xFF2563EB "进行中", "默认"
    done,    // 0xFF15803D "已完成"
    voided,  // 0xFF9AA3AF "已作废", "已退货"
    custom,  // the badge's colour, 0xFF6B7480 when none
};

QColor erpStatusColor(ErpStatusKind kind, std::optional<QColor> custom = std::nullopt);

// A small label in the kind's colour C: fill C at 12 %, 1-pixel border C at 28 %, radius 6, text micro 600.
// Height 22 with insets 8 and 11-pixel text; dense: 18, 6 and 10.
class ErpStatusBadge : public QWidget
{
    Q_OBJECT
public:
    explicit ErpStatusBadge(const QString &label = {}, ErpStatusKind kind = ErpStatusKind::draft,
                            QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setKind(ErpStatusKind kind);
    ErpStatusKind kind() const { return m_kind; }
    void setColor(std::optional<QColor> color); // used only by the kind custom
    void setDense(bool dense);
    bool isDense() const { return m_dense; }
    QColor color() const { return erpStatusColor(m_kind, m_color); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Shared by painted cells (table delegates): the badge's size and its drawing at topLeft.
    static QSize badgeSize(const QString &label, bool dense);
    static void paintBadge(QPainter *p, const QRect &rect, const QString &label, const QColor &color, bool dense);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_label;
    ErpStatusKind m_kind;
    std::optional<QColor> m_color;
    bool m_dense = false;
};
