/*
 * Writes and checks a data file's name/value block through pugixml, taking the item names from the
 * shared meta:: objects. Checking stores what it reads in those same objects, so it changes state
 * that other code can see.
 */
#include "frame/parameters/meta_info.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/version.h"
#include "frame/util/week_time.h"

#include <string>

namespace jvt {

namespace {

std::string lf_metaInfoXPath(const std::string& item)
{
    return "/meta/info[@name='" + item + "']";
}

bool lf_addMetaInfo(pugi::xml_node meta, const std::string& item, const std::string& value)
{
    return gf_appendNameValue(meta, "info", item, value);
}

bool lf_readMetaInfo(const pugi::xml_document& document, StringParameter& item)
{
    pugi::xml_node info = document.select_node(lf_metaInfoXPath(item.name).c_str()).node();
    if (!info) {
        item.setValue("");
        return false;
    }
    item.setValue(info.attribute("value").as_string(""));
    return true;
}

} // namespace

bool gf_writeMetaInfo(pugi::xml_document& document)
{
    pugi::xml_node meta = document.append_child("meta");
    // Before :: only namespaces and types are looked up, so the local variable meta does not hide
    // meta::author.
    return meta && lf_addMetaInfo(meta, meta::author.name, "QORV_P3D") &&
           lf_addMetaInfo(meta, meta::version.name, g_programVersion.toString()) &&
           lf_addMetaInfo(meta, meta::date.name, gf_dateText()) &&
           lf_addMetaInfo(meta, meta::copyright.name, meta::copyright.value());
}

bool gf_checkMetaInfo(const pugi::xml_document& document)
{
    // && stops at the first item not found: without a date, version is not read and keeps its
    // earlier value.
    if (lf_readMetaInfo(document, meta::author) && lf_readMetaInfo(document, meta::date) &&
        lf_readMetaInfo(document, meta::version)) {
        return true;
    }
    gf_logPrefixed("meta data incorrect?");
    return false;
}

} // namespace jvt
