#include "ClapModule.h"

#include <dlfcn.h>

namespace korvel::claptest
{
ClapModule::ClapModule (const std::string& path)
{
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* why = dlerror();
        failure = "dlopen failed: " + std::string (why != nullptr ? why : "?");
        return;
    }
    entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
    if (entry == nullptr)
    {
        failure = "no clap_entry symbol";
        return;
    }
    if (! clap_version_is_compatible (entry->clap_version))
    {
        failure = "incompatible CLAP version";
        return;
    }
    initialised = entry->init (path.c_str());
    if (! initialised)
    {
        failure = "entry init returned false";
        return;
    }
    pluginFactory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
}

// The module stays mapped: hosts do not unload plug-in code whose threads or atexit handlers may
// still refer to it.
ClapModule::~ClapModule()
{
    if (initialised)
        entry->deinit();
}
} // namespace korvel::claptest
