#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QComboBox;

// A filter drop-down: an entry that stands for no filter ("全部仓库") and then id and name options. Rebuilt only
// when the options differ from those it shows (a reload that brings the same options leaves it alone), it shows
// the chosen id, or the first entry when none is chosen or the id is not among the options. Emits nothing.
void erpSyncFilterPicker(QComboBox *box, const QString &allLabel, const QList<QPair<qint64, QString>> &options,
                         std::optional<qint64> chosen);
