#include <QEventLoop>

#include <nlohmann/json.hpp>

#include "app/mainform.h"
#include "tlibrary/http_client.h"
#include "tlibrary/json_members.h"

void MainForm::getToken() {
    token = QString();
    nlohmann::ordered_json request;
    request["mcode"] = machineCode.toStdString();
    tlibrary::HttpSettings settings;
    settings.cancel = cancelFlag;
    const auto answer = tlibrary::callJsonApi(api_url_gettoken.toStdString(), request, settings);
    if (!answer.ok || !answer.value) return;
    const auto reply = tlibrary::readJsonMembers(answer.value->body, {"status", "token"});
    if (!reply.count("status") || !reply.count("token")) return;
    const nlohmann::ordered_json& value = reply.at("token");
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
