# Third-party libraries from the dependency prefix (scripts/build-deps.sh).
# Their include folders are SYSTEM, as imported targets' are anyway: the
# project's code builds with -Werror, and a warning inside a library's header
# is not the project's to fix.
set(Boost_USE_STATIC_LIBS ON)
set(Boost_USE_STATIC_RUNTIME ON)
find_package(Boost 1.81 REQUIRED CONFIG COMPONENTS thread filesystem date_time)
# Boost's config links "synchronization" into these, which makes the
# executable import a DLL that older Windows lacks.
foreach(_t Boost::filesystem Boost::atomic)
    if(TARGET ${_t})
        get_target_property(_libs ${_t} INTERFACE_LINK_LIBRARIES)
        if(_libs)
            list(REMOVE_ITEM _libs synchronization)
            set_target_properties(${_t} PROPERTIES INTERFACE_LINK_LIBRARIES "${_libs}")
        endif()
    endif()
endforeach()

find_package(GTest REQUIRED CONFIG)

add_library(deps_curl INTERFACE)
target_include_directories(deps_curl SYSTEM INTERFACE ${SETUP_DEPS_PREFIX}/include)
target_link_libraries(deps_curl INTERFACE
    ${SETUP_DEPS_PREFIX}/lib/libcurl.a ${SETUP_DEPS_PREFIX}/lib/libssl.a ${SETUP_DEPS_PREFIX}/lib/libcrypto.a
    crypt32 ws2_32 bcrypt wldap32 advapi32 user32)

add_library(deps_zlib INTERFACE)
target_link_libraries(deps_zlib INTERFACE /usr/i686-w64-mingw32/lib/libz.a)

add_library(deps_minizip INTERFACE)
target_include_directories(deps_minizip SYSTEM INTERFACE ${SETUP_DEPS_PREFIX}/include/minizip)
target_link_libraries(deps_minizip INTERFACE ${SETUP_DEPS_PREFIX}/lib/libminizip.a deps_zlib)

add_library(deps_utfcpp INTERFACE)
target_include_directories(deps_utfcpp SYSTEM INTERFACE /usr/include/utf8cpp)

# The archive engine: one pre-linked object so that its static registrations
# survive; the sources are there for the host's headers.
set(SEVENZIP_SOURCE_DIR ${SETUP_DEPS_PREFIX}/src/7zip)
add_library(deps_7zip INTERFACE)
target_include_directories(deps_7zip SYSTEM INTERFACE ${SEVENZIP_SOURCE_DIR}/CPP ${SEVENZIP_SOURCE_DIR}/C)
target_link_libraries(deps_7zip INTERFACE ${SETUP_DEPS_PREFIX}/lib/lib7zip.a
    oleaut32 uuid advapi32 user32 ole32 gdi32 comctl32 comdlg32 shell32)
