// libcurl is loaded at the first call to the service (which comes after the first frame), not with the
// program: with its dependencies (TLS, HTTP/2, SSH, LDAP, Kerberos, IDN and more) it is some thirty shared
// libraries that every start would otherwise map and relocate before the first window. The program is not
// linked with libcurl; the functions of it that the program calls are defined here instead. The first
// call loads the library and each call goes on to the library's own function.
//
// A function of libcurl called anywhere else needs its line here too (the link fails without it).
#include <curl/curl.h>

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>

// curl.h may make these two macros that check their arguments' types; here they are the functions.
#undef curl_easy_setopt
#undef curl_easy_getinfo

namespace {

struct Library {
    // Set only when the library and every function below were found.
    bool loaded = false;
    char problem[256] = {};

    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&curl_easy_reset) easyReset = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_wakeup) multiWakeup = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_multi_strerror) multiStrerror = nullptr;
};

template <typename Function> bool resolve(void *handle, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

const Library &library()
{
    // Loaded once, also when threads race to the first call; never unloaded.
    static const Library loaded = [] {
        Library l;
        void *handle = ::dlopen(TOLVO_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *error = ::dlerror();
            std::snprintf(l.problem, sizeof l.problem, "%s", error ? error : "libcurl could not be loaded");
            return l;
        }
        l.loaded = resolve(handle, "curl_global_init", l.globalInit) &&
                   resolve(handle, "curl_easy_strerror", l.easyStrerror) &&
                   resolve(handle, "curl_easy_init", l.easyInit) &&
                   resolve(handle, "curl_easy_setopt", l.easySetopt) &&
                   resolve(handle, "curl_easy_perform", l.easyPerform) &&
                   resolve(handle, "curl_easy_getinfo", l.easyGetinfo) &&
                   resolve(handle, "curl_easy_cleanup", l.easyCleanup) &&
                   resolve(handle, "curl_slist_append", l.slistAppend) &&
                   resolve(handle, "curl_slist_free_all", l.slistFreeAll) &&
                   resolve(handle, "curl_easy_reset", l.easyReset) &&
                   resolve(handle, "curl_multi_init", l.multiInit) &&
                   resolve(handle, "curl_multi_cleanup", l.multiCleanup) &&
                   resolve(handle, "curl_multi_add_handle", l.multiAddHandle) &&
                   resolve(handle, "curl_multi_remove_handle", l.multiRemoveHandle) &&
                   resolve(handle, "curl_multi_perform", l.multiPerform) &&
                   resolve(handle, "curl_multi_poll", l.multiPoll) &&
                   resolve(handle, "curl_multi_wakeup", l.multiWakeup) &&
                   resolve(handle, "curl_multi_info_read", l.multiInfoRead) &&
                   resolve(handle, "curl_multi_strerror", l.multiStrerror);
        if (!l.loaded)
            std::snprintf(l.problem, sizeof l.problem, "%s lacks a function the program needs",
                          TOLVO_CURL_LIBRARY);
        return l;
    }();
    return loaded;
}

} // namespace

extern "C" {

CURLcode curl_global_init(long flags)
{
    const Library &l = library();
    return l.loaded ? l.globalInit(flags) : CURLE_FAILED_INIT;
}

const char *curl_easy_strerror(CURLcode code)
{
    const Library &l = library();
    return l.loaded ? l.easyStrerror(code) : l.problem;
}

CURL *curl_easy_init()
{
    const Library &l = library();
    return l.loaded ? l.easyInit() : nullptr;
}

CURLcode curl_easy_setopt(CURL *curl, CURLoption option, ...)
{
    const Library &l = library();
    if (!l.loaded)
        return CURLE_FAILED_INIT;
    // One argument follows, of the type the option's number gives, which is how libcurl reads it too.
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = l.easySetopt(curl, option, va_arg(arguments, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = l.easySetopt(curl, option, va_arg(arguments, void *));
    } else if (option < CURLOPTTYPE_OFF_T) {
        using Function = void (*)();
        result = l.easySetopt(curl, option, va_arg(arguments, Function));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = l.easySetopt(curl, option, va_arg(arguments, curl_off_t));
    } else {
        result = l.easySetopt(curl, option, va_arg(arguments, void *));
    }
    va_end(arguments);
    return result;
}

CURLcode curl_easy_perform(CURL *curl)
{
    const Library &l = library();
    return l.loaded ? l.easyPerform(curl) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_getinfo(CURL *curl, CURLINFO info, ...)
{
    const Library &l = library();
    if (!l.loaded)
        return CURLE_FAILED_INIT;
    // Every kind of information is returned through a pointer.
    va_list arguments;
    va_start(arguments, info);
    void *target = va_arg(arguments, void *);
    va_end(arguments);
    return l.easyGetinfo(curl, info, target);
}

void curl_easy_cleanup(CURL *curl)
{
    const Library &l = library();
    if (l.loaded)
        l.easyCleanup(curl);
}

curl_slist *curl_slist_append(curl_slist *list, const char *text)
{
    const Library &l = library();
    return l.loaded ? l.slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist *list)
{
    const Library &l = library();
    if (l.loaded)
        l.slistFreeAll(list);
}

void curl_easy_reset(CURL *curl)
{
    const Library &l = library();
    if (l.loaded)
        l.easyReset(curl);
}

CURLM *curl_multi_init()
{
    const Library &l = library();
    return l.loaded ? l.multiInit() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM *multi)
{
    const Library &l = library();
    return l.loaded ? l.multiCleanup(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_add_handle(CURLM *multi, CURL *curl)
{
    const Library &l = library();
    return l.loaded ? l.multiAddHandle(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM *multi, CURL *curl)
{
    const Library &l = library();
    return l.loaded ? l.multiRemoveHandle(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM *multi, int *running)
{
    const Library &l = library();
    return l.loaded ? l.multiPerform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM *multi, curl_waitfd extra[], unsigned extraCount, int timeoutMs, int *ready)
{
    const Library &l = library();
    return l.loaded ? l.multiPoll(multi, extra, extraCount, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM *multi)
{
    const Library &l = library();
    return l.loaded ? l.multiWakeup(multi) : CURLM_INTERNAL_ERROR;
}

CURLMsg *curl_multi_info_read(CURLM *multi, int *queued)
{
    const Library &l = library();
    if (!l.loaded) {
        *queued = 0;
        return nullptr;
    }
    return l.multiInfoRead(multi, queued);
}

const char *curl_multi_strerror(CURLMcode code)
{
    const Library &l = library();
    return l.loaded ? l.multiStrerror(code) : l.problem;
}

} // extern "C"
