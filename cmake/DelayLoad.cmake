# Windows DLLs that the programs load at first use instead of at start-up.
#
# The loader resolves static imports before any of the program's code runs,
# and looks for them, and for their own imports, in the program's folder
# first.  The setup runs elevated from a download folder, so its static
# imports are kept to kernel32, msvcrt, advapi32 and ws2_32: DLLs that Windows
# takes from the system folder whatever lies beside the program (KnownDLLs),
# and whose own imports are such DLLs too, also under Wine.  Every other DLL
# is imported through a delay-import library made here from the toolchain's
# import library (dlltool --output-delaylib).  Its first call loads the DLL
# through the hook in foundation/DllSearch.cpp, from the system folder,
# after the entry point has confined DLL lookups to that folder.
#
# The names below are also targets without content, so that the plain
# `-l<name>` of every link dependency that names them disappears; the
# delay-import libraries come at the end of every C++ link line instead,
# after everything that may call them (only the compiler's own libraries
# follow).
set(SETUP_DELAY_LOADED_DLLS
    user32 gdi32 shell32 ole32 oleaut32 shlwapi comdlg32 comctl32 msimg32 dwmapi
    crypt32 bcrypt wldap32 iphlpapi netapi32 psapi version dbghelp userenv)

find_program(SETUP_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
find_program(SETUP_OBJCOPY NAMES i686-w64-mingw32-objcopy REQUIRED)
set(_delay_dir ${PROJECT_BINARY_DIR}/delayimp)
file(MAKE_DIRECTORY ${_delay_dir})
set(_delay_libs "")
foreach(_dll ${SETUP_DELAY_LOADED_DLLS})
    find_library(_implib_${_dll} NAMES ${_dll} REQUIRED NO_CACHE)
    set(_out ${_delay_dir}/lib${_dll}_delay.a)
    if(NOT EXISTS ${_out} OR ${_implib_${_dll}} IS_NEWER_THAN ${_out})
        # The functions of the import library (each has a code thunk "T"),
        # stdcall decoration kept for the linker and removed (-k) from the
        # names looked up in the DLL.
        execute_process(COMMAND ${CMAKE_NM} ${_implib_${_dll}} OUTPUT_VARIABLE _nm COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX MATCHALL "[0-9a-f]+ T _[^\n]+" _thunks "${_nm}")
        set(_def "LIBRARY ${_dll}.dll\nEXPORTS\n")
        foreach(_t ${_thunks})
            string(REGEX REPLACE "^[0-9a-f]+ T _" "" _name "${_t}")
            string(APPEND _def "${_name}\n")
        endforeach()
        file(WRITE ${_delay_dir}/${_dll}.def "${_def}")
        execute_process(COMMAND ${SETUP_DLLTOOL} -k --dllname ${_dll}.dll --def ${_delay_dir}/${_dll}.def
                                --output-delaylib ${_out}
                        COMMAND_ERROR_IS_FATAL ANY)
        # dlltool keeps the delay tables in .idata$N sections, which makes the
        # linker take each member for a plain import and drop its jump thunk
        # when the code calls through the __imp_ pointer, as every header-
        # declared call does: the pointer's first call would then jump to
        # address 0.  Under their own name (.didat, as other linkers call
        # them), the thunks stay; a member adds 4 bytes to each table, in the
        # same order, so the tables keep matching.
        set(_f alloc,load,data,contents)
        execute_process(COMMAND ${SETUP_OBJCOPY}
                                --rename-section .idata$4=.didat$4,${_f} --rename-section .idata$5=.didat$5,${_f}
                                --rename-section .idata$6=.didat$6,${_f} --rename-section .idata$7=.didat$7,${_f}
                                ${_out}
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
    add_library(${_dll} INTERFACE IMPORTED)
    string(APPEND _delay_libs " \"${_out}\"")
    list(APPEND SETUP_DELAY_IMPORT_LIBRARIES ${_out})
endforeach()
# In place of CMake's default list (-luser32 -lgdi32 -lshell32 ...), which
# would import those DLLs at start-up.
set(CMAKE_CXX_STANDARD_LIBRARIES "${_delay_libs} -luuid -ladvapi32 -lkernel32")
