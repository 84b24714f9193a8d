# The app font "Pelm Variable", cut at build time from Debian's variable Inter (fonts-inter-variable)
# with fontTools: the variable file plus static cuts at the four weights the app uses, all in the
# QuilmApp resources under :/Quilm/fonts/, with Inter's licence beside them. Without the source
# font or fontTools the app builds anyway and draws in a substitute font.
set(QUILM_FONT_SOURCE "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf" CACHE FILEPATH
    "The variable Inter the app font is cut from")
set(QUILM_FONT_LICENSE "/usr/share/doc/fonts-inter-variable/copyright")
set(quilm_font_python /usr/bin/python3)

if(NOT EXISTS "${QUILM_FONT_SOURCE}")
  message(WARNING "No ${QUILM_FONT_SOURCE} (package fonts-inter-variable): the app font is left out")
  return()
endif()
execute_process(COMMAND ${quilm_font_python} -c "import fontTools.varLib.instancer"
                RESULT_VARIABLE quilm_fonttools_missing OUTPUT_QUIET ERROR_QUIET)
if(quilm_fonttools_missing)
  message(WARNING "No fontTools for ${quilm_font_python} (package python3-fonttools): "
                  "the app font is left out")
  return()
endif()

set(quilm_font_dir ${CMAKE_CURRENT_BINARY_DIR}/fonts)
set(quilm_font_script ${CMAKE_CURRENT_LIST_DIR}/make_pelm_font.py)
set(quilm_font_files
    ${quilm_font_dir}/PelmVariable.ttf ${quilm_font_dir}/PelmVariable-450.ttf
    ${quilm_font_dir}/PelmVariable-550.ttf ${quilm_font_dir}/PelmVariable-700.ttf
    ${quilm_font_dir}/PelmVariable-800.ttf)
add_custom_command(
  OUTPUT ${quilm_font_files}
  COMMAND ${quilm_font_python} ${quilm_font_script} ${QUILM_FONT_SOURCE} ${quilm_font_dir}
  DEPENDS ${quilm_font_script} ${QUILM_FONT_SOURCE}
  COMMENT "Cutting the app font Pelm Variable"
  VERBATIM)
configure_file(${QUILM_FONT_LICENSE} ${quilm_font_dir}/LICENSE-OFL.txt COPYONLY)

set(quilm_font_resources ${quilm_font_files} ${quilm_font_dir}/LICENSE-OFL.txt)
foreach(file IN LISTS quilm_font_resources)
  get_filename_component(name ${file} NAME)
  set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${name})
endforeach()
qt_add_resources(QuilmApp quilm_fonts PREFIX /Quilm/fonts FILES ${quilm_font_resources})
