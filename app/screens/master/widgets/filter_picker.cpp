/*
 * Syncs a combo box with a list of options. It rewrites the entries only when they differ from
 * those shown, then sets the current index.
 */
#include "filter_picker.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>

void erpSyncFilterPicker(QComboBox *box, const QString &allLabel, const QList<QPair<qint64, QString>> &options,
                         std::optional<qint64> chosen)
{
    if (!box)
        return;
    const QSignalBlocker block(box);
    bool same = box->count() == options.size() + 1 && box->itemText(0) == allLabel && !box->itemData(0).isValid();
    for (qsizetype i = 0; same && i < options.size(); ++i)
        same = box->itemData(int(i) + 1).toLongLong() == options[i].first &&
               box->itemText(int(i) + 1) == options[i].second;
    if (!same) {
        box->clear();
        box->addItem(allLabel);
        for (const auto &[id, name] : options)
            box->addItem(name, id);
    }
    // An id missing from the options gives -1 from findData(), raised to 0 here, the no-filter
    // entry.
    box->setCurrentIndex(std::max(0, chosen ? box->findData(*chosen) : 0));
}
