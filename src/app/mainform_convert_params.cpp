/*
 * Builds the starting record for both tabs, so each key is present with a neutral default before
 * the check methods overwrite the ones the user set.
 */
#include "app/mainform.h"

tlibrary::ConvertParams MainForm::newConvertParams(bool batchRoad) const {
    using tlibrary::RecordValue;
    // Without a held token the key still exists and holds std::monostate rather than text.
    const RecordValue heldToken = token ? RecordValue(token->toStdString()) : RecordValue(std::monostate{});
    tlibrary::ConvertParams record{
        {"machine_code", machineCode.toStdString()},
        {"token", heldToken},
        {"srcpic", std::string()},
        {"tarpic", std::string()},
        {"tarformat", std::string()},
        {"isremote", false},
        {"isresize", false},
        {"isdeblur", false},
        {"ishd", false},
        {"issharpen", false},
        {"size_ratio", std::int64_t{0}},
        {"size_w", std::int64_t{0}},
        {"size_h", std::int64_t{0}},
        {"quality", std::int64_t{0}},
        {"sharpen_alpha", std::int64_t{0}},
        {"sharpen_beta", std::int64_t{0}},
    };
    // Only the batch road carries directory keys and a default srcformat; the single road sets
    // srcformat in checkOnePicConvConvert.
    if (batchRoad) {
        record.set("srcpath", std::string());
        record.set("tarpath", std::string());
        record.set("srcformat", std::string());
    }
    return record;
}
