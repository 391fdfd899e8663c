#pragma once

#include <QString>

// Input refused before anything is sent ("请输入分类名称").
struct FormValidationError {
    QString message;
};

// The server refused the request; message is the failure's userMessage.
struct FormSubmitError {
    QString message;
};

// What one save step of an editor dialog answers. Nothing throws: a refusal is one of these values.
class FormOutcome
{
public:
    enum class Kind { saved, stay, validation, submit, failed, unknown };

    FormOutcome()
        : FormOutcome(Kind::stay, {})
    {
    }
    static FormOutcome saved() { return FormOutcome(Kind::saved, {}); }
    // Stay open without a message.
    static FormOutcome stay() { return FormOutcome(Kind::stay, {}); }
    // Any other failure; the banner reads "保存失败：" and what.
    static FormOutcome failed(QString what) { return FormOutcome(Kind::failed, std::move(what)); }
    // The request went without a clear answer (a time-out, a lost connection, a server failure): the message says
    // so, and the dialog keeps its save off from then on, so that the same write is never sent twice by a second
    // press; what the server holds is read where the dialog was opened from.
    static FormOutcome unknown(QString message) { return FormOutcome(Kind::unknown, std::move(message)); }
    FormOutcome(FormValidationError e)
        : FormOutcome(Kind::validation, std::move(e.message))
    {
    }
    FormOutcome(FormSubmitError e)
        : FormOutcome(Kind::submit, std::move(e.message))
    {
    }
    // The outcome of a server call: saved on success, else its userMessage as a refusal. Result is any type
    // with ok() and userMessage() (the server client's ApiResult).
    template <typename Result> static FormOutcome of(const Result &result)
    {
        return result.ok() ? saved() : FormOutcome(FormSubmitError{result.userMessage()});
    }

    // The outcome of a write that has already read again what it changed: saved, refused, or unknown. Answer is any
    // type with ok(), an optional text `message` and a flag `outcomeUnknown` (the console's WriteAnswer).
    template <typename Answer> static FormOutcome ofWrite(const Answer &answer)
    {
        if (answer.ok())
            return saved();
        return answer.outcomeUnknown ? unknown(*answer.message) : FormOutcome(FormSubmitError{*answer.message});
    }

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    // The banner text of a refusal, empty for saved and stay.
    QString bannerText() const
    {
        switch (m_kind) {
        case Kind::saved:
        case Kind::stay: return QString();
        case Kind::validation:
        case Kind::submit:
        case Kind::unknown: return m_message;
        case Kind::failed: return QStringLiteral("保存失败：") + m_message;
        }
        return QString();
    }

private:
    FormOutcome(Kind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }
    Kind m_kind;
    QString m_message;
};
