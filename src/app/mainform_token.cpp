#include <QEventLoop>

#include <nlohmann/json.hpp>

#include "app/mainform.h"
#include "tlibrary/http_client.h"

void MainForm::getToken() {
    token = QString();
    nlohmann::ordered_json request;
    request["mcode"] = machineCode.toStdString();
    tlibrary::HttpSettings settings;
    settings.cancel = cancelFlag;
    const auto answer = tlibrary::callJsonApi(api_url_gettoken.toStdString(), request, settings);
    if (!answer.ok || !answer.value) return;
    const auto& body = answer.value->body;
    const nlohmann::json reply = nlohmann::json::parse(body.begin(), body.end());
    if (!reply.is_object() || !reply.contains("status") || !reply.contains("token")) return;
    const nlohmann::json& value = reply["token"];
    if (value.is_null()) {
        token.reset();
    } else {
        token = QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
    }
}

void MainForm::runTokenThread() {
    // A local loop instead of a bare wait: the window stays drawn and can be
    // closed, which cancels the request. The Convert button is disabled, so
    // the single road cannot start twice.
    QEventLoop loop;
    connect(getTokenThread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    getTokenThread->start();
    if (!getTokenThread->isFinished()) loop.exec();
    getTokenThread->wait();
}
