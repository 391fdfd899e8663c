#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class ErpApiClient;
class ErpSession;
class QWidget;

// What a page of the shell is built with: the shared client and session, nothing else.
struct PageContext {
    ErpApiClient &api;
    ErpSession &session;
};

using PageFactory = std::function<QWidget *(const PageContext &, QWidget *parent)>;

// Navigation key -> page. One line per key; a key the table lacks gets the placeholder page.
const QHash<QString, PageFactory> &quarnPageTable();
// For a key whose page gathers several menu entries as tabs: the key of each tab, by tab index (empty where no menu
// entry opens that tab); empty for any other key. The menu highlights the entry of the tab a page shows.
QStringList quarnTabKeys(const QString &key);
// Tools (the start-up benchmark) put pages of their own behind the keys; an empty table restores the built one.
void replaceQuarnPageTable(QHash<QString, PageFactory> table);
