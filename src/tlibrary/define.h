#pragma once
// Service constants: the configuration file and the web service's endpoints.
#include <string>

#include "build_config.h"

namespace tlibrary {

inline const std::string CONFIGFILE = "system.ini";
inline const std::string API_DOMAIN = PICCONV_API_DOMAIN;
inline const std::string URL_GETTOKEN_PATH = "api/getcoken/";
inline const std::string URL_REMOVEBG_PATH = "api/reovepbg/";
inline const std::string URL_IMAGEHD_PATH = "api/imagephd/";
inline const std::string URL_AIICON_PATH = "api/newaiion/";

}  // namespace tlibrary
