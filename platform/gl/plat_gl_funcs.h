/*
 * Declares the table of OpenGL function pointers that every GL call in the renderer goes through,
 * and the two calls that fill it. One list macro names each entry point with its pointer type. The
 * struct expands that list into fields, and plat_gl_load expands it again into lookups of the same
 * names, so one list entry yields both the field and its loading. The single global gGl is shared
 * by every caller and is overwritten in place on each reload. Callers run plat_gl_current before
 * issuing calls, so that a context made anew gets its pointers before it is used.
 */
#pragma once
// The OpenGL 3.3 core entry points the hardware device calls, loaded by name
// from the back end's context so that nothing links libGL itself.
#include <GL/glcorearb.h>

// X is invoked once per entry point with its glcorearb.h pointer typedef and its name without the
// gl prefix. The name serves as the field name and, stringified with a gl prefix, as the lookup
// key, so it must match the real function exactly: GetString loads glGetString. List order is load
// order, so a name missing early in the list stops the load before later names are tried.
#define PLAT_GL_FUNCS(X)                                                                  \
    X(PFNGLGETSTRINGPROC, GetString)                                                      \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                  \
    X(PFNGLGETERRORPROC, GetError)                                                        \
    X(PFNGLENABLEPROC, Enable)                                                            \
    X(PFNGLDISABLEPROC, Disable)                                                          \
    X(PFNGLVIEWPORTPROC, Viewport)                                                        \
    X(PFNGLSCISSORPROC, Scissor)                                                          \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                    \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                                    \
    X(PFNGLCLEARPROC, Clear)                                                              \
    X(PFNGLCOLORMASKPROC, ColorMask)                                                      \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                      \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                      \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                                      \
    X(PFNGLCULLFACEPROC, CullFace)                                                        \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                      \
    X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex)                                          \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                  \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                    \
    X(PFNGLFINISHPROC, Finish)                                                            \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                  \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                            \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                  \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                              \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                    \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                              \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                              \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                          \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                    \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                          \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                          \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                            \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                        \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                  \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                        \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                  \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                          \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                    \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                          \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                    \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                              \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                    \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                    \
    X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange)                                            \
    X(PFNGLUNMAPBUFFERPROC, UnmapBuffer)                                                  \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)                            \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                  \
    X(PFNGLVERTEXATTRIBIPOINTERPROC, VertexAttribIPointer)                                \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                          \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                    \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                                \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                              \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                  \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                        \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                              \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                    \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                  \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                      \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                              \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                    \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                    \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                      \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                      \
    X(PFNGLUNIFORM2FPROC, Uniform2f)

// An aggregate of function pointers, one per list entry and in list order. As a global it starts
// with every pointer null (static storage is zero-initialised), so plat_gl_load must succeed
// before any call is made through it.
struct PlatGlFuncs {
// Turns one list entry into a field declaration of that pointer type under that name.
#define PLAT_GL_FIELD(type, name) type name;
    // For example, X(PFNGLCLEARPROC, Clear) becomes the field PFNGLCLEARPROC Clear, which is
    // called as gGl.Clear(GL_DEPTH_BUFFER_BIT).
    PLAT_GL_FUNCS(PLAT_GL_FIELD)
#undef PLAT_GL_FIELD
};
// Defined once in plat_gl_funcs.cpp. A pointer copied out of it keeps the value from the load it
// was copied after, even once a later load has replaced the field.
extern PlatGlFuncs gGl;

// Loads every entry point through the current context; false when one is
// missing or the context is older than 3.3.
bool plat_gl_load(void* (*proc)(const char* name));
// Makes the back end's context current, loading the entry points again
// when it was made anew; false when there is none to be had.
bool plat_gl_current();
