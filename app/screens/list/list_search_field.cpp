/*
 * Builds one search input and wires its signals to two callbacks: the user's edits go to typed,
 * Enter goes to entered. Nothing is kept besides the widget, and the connections end with it.
 */
#include "list_search_field.h"

#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAction>
#include <QLineEdit>

QLineEdit *listSearchField(const QString &name, const QString &placeholder, QWidget *parent,
                           std::function<void(const QString &)> typed, std::function<void(const QString &)> entered)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *search = new QLineEdit(parent);
    search->setObjectName(name);
    search->setPlaceholderText(placeholder);
    search->setFixedSize(280, ErpMetrics::toolbarControlHeight);
    QFont font = search->font();
    font.setPixelSize(13);
    search->setFont(font);
    search->addAction(ErpIcons::icon(QStringLiteral("search"), c.textFaint, 18), QLineEdit::LeadingPosition);
    QAction *clear =
        search->addAction(ErpIcons::icon(QStringLiteral("close"), c.textFaint, 16), QLineEdit::TrailingPosition);
    clear->setObjectName(name + QStringLiteral("Clear"));
    clear->setToolTip(QStringLiteral("清除"));
    clear->setVisible(false);
    // QLineEdit::clear() emits textChanged but not textEdited, so typed has to be called by hand;
    // without that call the list would keep the old keyword.
    QObject::connect(clear, &QAction::triggered, search, [search, typed] {
        search->clear();
        typed(QString());
    });
    QObject::connect(search, &QLineEdit::textChanged, clear,
                     [clear](const QString &text) { clear->setVisible(!text.isEmpty()); });
    // textEdited fires for the user's edits only, so a setText() from code fills the field without
    // starting a search, while the clear icon still follows through textChanged.
    QObject::connect(search, &QLineEdit::textEdited, search, typed);
    QObject::connect(search, &QLineEdit::returnPressed, search, [search, entered] { entered(search->text()); });
    return search;
}
