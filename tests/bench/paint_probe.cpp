// Preloaded (LD_PRELOAD) into a program the start-up benchmark starts: prints "painted" once a widget of the
// class named by ERP_PROBE_CLASS has been painted, the event that painted it handled to its end (the frame
// drawn and flushed), and ends the program there. Linked to Qt Widgets only, and preloaded the same way into
// every program compared, so that it weighs on each alike.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

class PaintProbe : public QObject
{
public:
    explicit PaintProbe(QByteArray className)
        : m_class(std::move(className))
    {
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!m_painted && e->type() == QEvent::Paint && o->isWidgetType() && o->inherits(m_class.constData())) {
            m_painted = true;
            // Delivered once the event being handled now (the paint of the whole window and its flush) ends.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }

    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        // Nothing of the program's own ending is measured, nor left to write anything.
        ::_exit(0);
    }

private:
    QByteArray m_class;
    bool m_painted = false;
};

void installProbe()
{
    const QByteArray className = qgetenv("ERP_PROBE_CLASS");
    if (className.isEmpty())
        return;
    QCoreApplication::instance()->installEventFilter(new PaintProbe(className));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
