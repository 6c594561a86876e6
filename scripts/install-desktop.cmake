# Run by `cmake --install`, from the install script of the top-level CMakeLists.txt: what the
# install needs to know of the prefix it runs with. zephorin_note_new_folders() runs before the
# files are copied, zephorin_install_entry_and_list() after; the list it writes beside the program
# is what scripts/uninstall.sh removes, and the settings file is never on it.

set(ZEPHORIN_RESOURCES "${CMAKE_CURRENT_LIST_DIR}/../resources")
set(ZEPHORIN_LIST_NAME "installed-files.txt")

# CMake keeps lists in strings split at ';': a prefix holding one would be cut into pieces, and a
# line break cannot stand in the desktop entry's Exec line.
function(zephorin_check_prefix prefix)
    if(prefix MATCHES "[;\n\r\t]")
        message(FATAL_ERROR "The install prefix may hold no ';', tab or line break: ${prefix}")
    endif()
    if(NOT IS_ABSOLUTE "${prefix}")
        message(FATAL_ERROR "The install prefix must be an absolute path: ${prefix}")
    endif()
endfunction()

function(zephorin_note_new_folders)
    set(prefix "${CMAKE_INSTALL_PREFIX}")
    zephorin_check_prefix("${prefix}")
    set(folders bin lib lib/zephorin share share/applications share/metainfo share/man
        share/man/man1 share/icons share/icons/hicolor share/icons/hicolor/scalable
        share/icons/hicolor/scalable/apps)
    foreach(size ${ZEPHORIN_ICON_SIZES})
        list(APPEND folders share/icons/hicolor/${size}x${size}
             share/icons/hicolor/${size}x${size}/apps)
    endforeach()
    set(made "")
    # The prefix itself, and the folders above it that are not there yet: made by the install as
    # much as those below.
    set(above "${prefix}")
    while(NOT IS_DIRECTORY "$ENV{DESTDIR}${above}")
        list(APPEND made "${above}")
        get_filename_component(parent "${above}" DIRECTORY)
        if(parent STREQUAL above)
            break()
        endif()
        set(above "${parent}")
    endwhile()
    foreach(folder ${folders})
        if(NOT IS_DIRECTORY "$ENV{DESTDIR}${prefix}/${folder}")
            list(APPEND made "${prefix}/${folder}")
        endif()
    endforeach()
    # An install over an earlier one: the folders that one made are still the install's own.
    set(old "$ENV{DESTDIR}${prefix}/lib/zephorin/${ZEPHORIN_LIST_NAME}")
    if(EXISTS "${old}")
        file(STRINGS "${old}" lines ENCODING UTF-8)
        foreach(line ${lines})
            if(line MATCHES "^(.+)/$")
                list(APPEND made "${CMAKE_MATCH_1}")
            endif()
        endforeach()
    endif()
    list(REMOVE_DUPLICATES made)
    set(ZEPHORIN_MADE_FOLDERS "${made}" PARENT_SCOPE)
endfunction()

# One argument of an Exec line, by the desktop entry rules: in double quotes, with '"', '`', '$'
# and '\' escaped inside them, '%' doubled since it starts a field code, and every '\' then
# escaped once more, as in any string value of the file.
function(zephorin_exec_argument out text)
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${text}")
    string(REPLACE "%" "%%" quoted "${quoted}")
    string(REPLACE "\\" "\\\\" quoted "${quoted}")
    set(${out} "\"${quoted}\"" PARENT_SCOPE)
endfunction()

function(zephorin_install_entry_and_list)
    set(prefix "${CMAKE_INSTALL_PREFIX}")
    set(root "$ENV{DESTDIR}")
    set(program "${prefix}/lib/zephorin/zephorin")
    set(installed ${CMAKE_INSTALL_MANIFEST_FILES})

    zephorin_exec_argument(exec "${program}")
    file(READ "${ZEPHORIN_RESOURCES}/org.zephorin.Zephorin.desktop.in" entry)
    string(REPLACE "@EXEC@" "${exec}" entry "${entry}")
    set(entry_file "${root}${prefix}/share/applications/org.zephorin.Zephorin.desktop")
    message(STATUS "Installing: ${entry_file}")
    file(WRITE "${entry_file}" "${entry}")
    list(APPEND installed "${entry_file}")

    # On the PATH of most desktops; the link leads to the real executable, so the program still
    # finds its folder, and its settings, through it.
    set(link "${root}${prefix}/bin/zephorin")
    message(STATUS "Installing: ${link} -> ../lib/zephorin/zephorin")
    file(MAKE_DIRECTORY "${root}${prefix}/bin")
    file(REMOVE "${link}")
    file(CREATE_LINK "../lib/zephorin/zephorin" "${link}" SYMBOLIC)
    list(APPEND installed "${link}")

    set(list_file "${root}${prefix}/lib/zephorin/${ZEPHORIN_LIST_NAME}")
    list(APPEND installed "${list_file}")
    set(text "")
    foreach(file ${installed})
        string(LENGTH "${root}" skip)
        string(SUBSTRING "${file}" ${skip} -1 file)
        string(APPEND text "${file}\n")
    endforeach()
    # Deepest first, so that each is empty by the time it is taken away.
    list(SORT ZEPHORIN_MADE_FOLDERS ORDER DESCENDING)
    foreach(folder ${ZEPHORIN_MADE_FOLDERS})
        string(APPEND text "${folder}/\n")
    endforeach()
    message(STATUS "Installing: ${list_file}")
    file(WRITE "${list_file}" "${text}")
    set(CMAKE_INSTALL_MANIFEST_FILES ${installed} PARENT_SCOPE)

    message(STATUS "Zephorin is installed in ${prefix}/lib/zephorin; its settings file will be "
                   "written there, beside the program.")
    # Desktops look for entries in the user's data folder and in XDG_DATA_DIRS only.
    set(data_home "$ENV{XDG_DATA_HOME}")
    if(data_home STREQUAL "")
        set(data_home "$ENV{HOME}/.local/share")
    endif()
    set(data_dirs "$ENV{XDG_DATA_DIRS}")
    if(data_dirs STREQUAL "")
        set(data_dirs "/usr/local/share:/usr/share")
    endif()
    string(REPLACE ":" ";" data_dirs "${data_dirs}")
    get_filename_component(share "${prefix}/share" ABSOLUTE)
    set(seen FALSE)
    foreach(dir "${data_home}" ${data_dirs})
        get_filename_component(dir "${dir}" ABSOLUTE)
        if(dir STREQUAL share)
            set(seen TRUE)
        endif()
    endforeach()
    if(root STREQUAL "" AND NOT seen)
        message(STATUS "Note: desktops do not look in ${share}; add it to XDG_DATA_DIRS for the "
                       "menu to show Zephorin, or start ${prefix}/bin/zephorin.")
    endif()
endfunction()
