# The layers of docs/architecture.md, checked against what the libraries
# link. The table there is the one statement of which folder may use which.

# Reads the "Layers" table into VISTRELL_LAYER_<folder> variables (folder
# without its trailing slash, "/" as "_") and VISTRELL_LAYER_FOLDERS.
function(vistrell_read_layers)
  file(STRINGS ${PROJECT_SOURCE_DIR}/docs/architecture.md rows REGEX "^\\| `[a-z/]+/` \\|")
  set(folders "")
  foreach(row ${rows})
    string(REGEX MATCH "^\\| `([a-z/]+)/` \\|[^|]*\\|([a-z/, ]*)\\|$" matched "${row}")
    if(NOT matched)
      message(FATAL_ERROR "docs/architecture.md: a layer row is not of the form | `folder/` | holds | may use |: ${row}")
    endif()
    set(folder ${CMAKE_MATCH_1})
    string(REPLACE "," ";" uses "${CMAKE_MATCH_2}")
    set(clean "")
    foreach(u ${uses})
      string(STRIP "${u}" u)
      if(u)
        list(APPEND clean ${u})
      endif()
    endforeach()
    string(REPLACE "/" "_" key ${folder})
    set(VISTRELL_LAYER_${key} "${clean}" PARENT_SCOPE)
    list(APPEND folders ${folder})
  endforeach()
  set(VISTRELL_LAYER_FOLDERS "${folders}" PARENT_SCOPE)
endfunction()

# Notes the folder a project library is built from (called by the library
# helpers of the top CMakeLists.txt).
function(vistrell_note_folder target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(TARGET ${target} PROPERTY VISTRELL_FOLDER ${folder})
  set_property(GLOBAL APPEND PROPERTY VISTRELL_LAYERED_TARGETS ${target})
endfunction()

# Libraries from outside the project that the program's folders may link:
# none (images/ uses Highway's headers only, one static target a file).
set(VISTRELL_PROGRAM_EXTERNAL_LIBS "")

# Fails the configuration when a layered library links a project library
# of a folder its row does not name, or (for the program's folders) any
# library from outside the project but those above.
function(vistrell_check_layers)
  vistrell_read_layers()
  get_property(targets GLOBAL PROPERTY VISTRELL_LAYERED_TARGETS)
  foreach(target ${targets})
    get_target_property(folder ${target} VISTRELL_FOLDER)
    if(NOT folder IN_LIST VISTRELL_LAYER_FOLDERS)
      message(FATAL_ERROR "${target}: folder ${folder}/ has no row in docs/architecture.md")
    endif()
    string(REPLACE "/" "_" key ${folder})
    set(allowed ${VISTRELL_LAYER_${key}})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    if(NOT links)
      continue()
    endif()
    foreach(link ${links})
      if(TARGET ${link})
        get_target_property(link_folder ${link} VISTRELL_FOLDER)
      else()
        set(link_folder "link_folder-NOTFOUND")
      endif()
      if(link_folder)
        if(NOT link_folder STREQUAL folder AND NOT link_folder IN_LIST allowed)
          message(FATAL_ERROR
            "${target} (${folder}/) links ${link} (${link_folder}/), which its row in docs/architecture.md does not name")
        endif()
      elseif(NOT folder MATCHES "^host" AND NOT link IN_LIST VISTRELL_PROGRAM_EXTERNAL_LIBS)
        message(FATAL_ERROR "${target} (${folder}/) links ${link}: the program's folders link nothing from outside")
      endif()
    endforeach()
  endforeach()
endfunction()
