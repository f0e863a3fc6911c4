# Compiles the painter's GLSL shaders to SPIR-V with glslc and makes them includable as C arrays
# (one "0x…," word list per shader) from the build folder.
find_program(GLSLC_PROGRAM glslc REQUIRED)

set(VORNA_SHADER_DIR ${PROJECT_SOURCE_DIR}/src/painter/shaders)
set(VORNA_SHADER_OUT ${CMAKE_BINARY_DIR}/generated/shaders)
file(MAKE_DIRECTORY ${VORNA_SHADER_OUT})
file(GLOB VORNA_SHADER_INCLUDES CONFIGURE_DEPENDS ${VORNA_SHADER_DIR}/*.glsl)

set(VORNA_SHADER_OUTPUTS)
foreach(shader mesh.vert mesh_gamma.frag mesh_linear.frag copy.vert copy.frag)
  set(out ${VORNA_SHADER_OUT}/${shader}.spv.inc)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${GLSLC_PROGRAM} --target-env=vulkan1.1 -O -mfmt=num -I ${VORNA_SHADER_DIR}
            -o ${out} ${VORNA_SHADER_DIR}/${shader}
    DEPENDS ${VORNA_SHADER_DIR}/${shader} ${VORNA_SHADER_INCLUDES}
    COMMENT "Compiling shader ${shader}"
    VERBATIM)
  list(APPEND VORNA_SHADER_OUTPUTS ${out})
endforeach()

add_custom_target(vorna_shaders DEPENDS ${VORNA_SHADER_OUTPUTS})
add_dependencies(vorna_core vorna_shaders)
target_include_directories(vorna_core PRIVATE ${CMAKE_BINARY_DIR}/generated)
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/painter/shaders.cpp PROPERTIES
  OBJECT_DEPENDS "${VORNA_SHADER_OUTPUTS}")
