#pragma once
// Fetches the service token on a thread of its own and writes the outcome
// into the caller's TokenResult, which the caller reads after the thread ended.
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "app/token_result.h"

class GetTokenThread : public QThread {
    Q_OBJECT

public:
    GetTokenThread(const QString& _apiUrl, const QString& _machineCode, std::shared_ptr<TokenResult> _result);

    // Once the flag is true the request ends at its next progress check.
    void setCancelFlag(std::shared_ptr<const std::atomic<bool>> _flag) { cancel = std::move(_flag); }

    const QString apiUrl;
    const QString machineCode;
    const std::shared_ptr<TokenResult> result;

protected:
    void run() override;

private:
    std::shared_ptr<const std::atomic<bool>> cancel;
};

// The whole decimal number of a status text (optional sign, white space
// around it allowed); no value for anything else or beyond the int range.
std::optional<int> statusTextNumber(const std::string& text);
