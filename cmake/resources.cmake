if(WIN32)
  enable_language(RC)
endif()

# sl2_resources(NAME [NUMBER FILE]...): a program that links NAME carries the files, for platform::EmbeddedResource.
# They are RCDATA resources on Windows, and a table that the assembler fills elsewhere.
function(sl2_resources name)
  set(files "")
  set(script "")
  set(table "")
  while(ARGN)
    list(POP_FRONT ARGN number file)
    list(APPEND files "${file}")
    if(WIN32)
      string(APPEND script "${number} RCDATA \"${file}\"\n")
    else()
      string(APPEND script ".balign 8\n.Lbegin${number}: .incbin \"${file}\"\n.Lend${number}:\n")
      string(APPEND table ".quad ${number}, .Lbegin${number}, .Lend${number}\n")
    endif()
  endwhile()

  if(WIN32)
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}.rc")
    string(PREPEND script "#pragma code_page(65001)\n")
  else()
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp")
    set(script "asm(R\"(
.pushsection .rodata
${script}.section .data.rel.ro, \"aw\"
.balign 8
.globl sl2_resource_table
sl2_resource_table:
${table}.quad 0, 0, 0
.popsection
)\");\n")
  endif()
  file(CONFIGURE OUTPUT "${source}" CONTENT "${script}" @ONLY)
  set_property(SOURCE "${source}" PROPERTY OBJECT_DEPENDS ${files})

  add_library(${name} OBJECT "${source}")
  # A compiler cache does not see the files that the assembler reads.
  set_property(TARGET ${name} PROPERTY CXX_COMPILER_LAUNCHER "")
  set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES_DIRECT "$<TARGET_OBJECTS:${name}>")
endfunction()
