/*
 * Maps a service answer code to its translated text; unknown codes, for example 999, give the
 * generic error text, a space and "999".
 */
#include "app/mainform.h"

QString MainForm::apiReturnCodeText(int _code) {
    switch (_code) {
    case 302: return tr("api_return_code_302");
    case 402: return tr("api_return_code_402");
    case 403: return tr("api_return_code_403");
    case 404: return tr("api_return_code_404");
    case 405: return tr("api_return_code_405");
    case 406: return tr("api_return_code_406");
    case 500: return tr("api_return_code_500");
    case 501: return tr("api_return_code_501");
    default: return tr("error_code") + QLatin1Char(' ') + QString::number(_code);
    }
}
