#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

// The search field of a list page's toolbar: 280 × 38, 13-px text, a search icon in front and, while it holds
// text, a clear button (the action "<name>Clear"). What is typed goes to typed (the list's debounced search),
// Enter sends the text to entered (a search at once); the clear button empties the field and hands typed the
// empty text, so that the list reloads after the debounce, and only when its keyword was not empty already.
QLineEdit *listSearchField(const QString &name, const QString &placeholder, QWidget *parent,
                           std::function<void(const QString &)> typed, std::function<void(const QString &)> entered);
