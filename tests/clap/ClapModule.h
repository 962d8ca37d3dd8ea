#pragma once

#include <clap/clap.h>

#include <string>

// A .clap file opened as a host opens it: dlopen, the exported entry, init with the file's path.
namespace korvel::claptest
{
class ClapModule
{
public:
    explicit ClapModule (const std::string& path);
    ~ClapModule();

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;

    bool isOpen() const noexcept { return entry != nullptr && initialised; }
    const std::string& error() const noexcept { return failure; }
    const clap_plugin_entry_t* getEntry() const noexcept { return entry; }
    const clap_plugin_factory_t* factory() const noexcept { return pluginFactory; }

private:
    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* pluginFactory = nullptr;
    bool initialised = false;
    std::string failure;
};
} // namespace korvel::claptest
