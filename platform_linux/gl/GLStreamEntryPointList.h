// The OpenGL ES 2.0 entry points that the render thread's stream stands in front of, apart
// from those with data to copy or state to follow (GLStreamEntryPoints.cpp writes those by
// hand). FN_GL_POSTS: a call with plain values, recorded and left to the render thread;
// FN_GL_WAITS: a call that reads or writes the caller's memory, made on the render thread
// while the caller waits; FN_GL_RETURNS: the same for a call that hands a value back.
#ifndef PLATFORM_LINUX_GL_GLSTREAMENTRYPOINTLIST_H
#define PLATFORM_LINUX_GL_GLSTREAMENTRYPOINTLIST_H

// Expands to one row per entry point through the three macros its user passes in, so a single
// table can yield definitions, declarations or lookups. The parameter and argument lists keep
// their own parentheses, which makes each a single macro argument despite its commas: `name
// params` then reads as a signature and `name args` as a call. Rows have no separators, so the
// passed macros must supply them. A row with a pointer parameter must not be posted, since the
// caller may reuse that memory before the replay: glVertexAttrib4f is posted with its four floats,
// while glVertexAttrib4fv waits.
#define FN_GL_STREAM_ENTRY_POINTS(FN_GL_POSTS, FN_GL_WAITS, FN_GL_RETURNS) \
    FN_GL_POSTS(glActiveTexture, (GLenum texture), (texture)) \
    FN_GL_POSTS(glAttachShader, (GLuint program, GLuint shader), (program, shader)) \
    FN_GL_WAITS(glBindAttribLocation, (GLuint program, GLuint index, const GLchar *name), (program, index, name)) \
    FN_GL_POSTS(glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer)) \
    FN_GL_POSTS(glBindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer)) \
    FN_GL_POSTS(glBindTexture, (GLenum target, GLuint texture), (target, texture)) \
    FN_GL_POSTS(glBlendColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    FN_GL_POSTS(glBlendEquation, (GLenum mode), (mode)) \
    FN_GL_POSTS(glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha)) \
    FN_GL_POSTS(glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor)) \
    FN_GL_POSTS(glBlendFuncSeparate, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha), (sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha)) \
    FN_GL_RETURNS(GLenum, glCheckFramebufferStatus, (GLenum target), (target)) \
    FN_GL_POSTS(glClear, (GLbitfield mask), (mask)) \
    FN_GL_POSTS(glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    FN_GL_POSTS(glClearDepthf, (GLfloat d), (d)) \
    FN_GL_POSTS(glClearStencil, (GLint s), (s)) \
    FN_GL_POSTS(glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha)) \
    FN_GL_POSTS(glCompileShader, (GLuint shader), (shader)) \
    FN_GL_WAITS(glCompressedTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const void *data), (target, level, internalformat, width, height, border, imageSize, data)) \
    FN_GL_WAITS(glCompressedTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const void *data), (target, level, xoffset, yoffset, width, height, format, imageSize, data)) \
    FN_GL_POSTS(glCopyTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border), (target, level, internalformat, x, y, width, height, border)) \
    FN_GL_POSTS(glCopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height), (target, level, xoffset, yoffset, x, y, width, height)) \
    FN_GL_RETURNS(GLuint, glCreateProgram, (void), ()) \
    FN_GL_RETURNS(GLuint, glCreateShader, (GLenum type), (type)) \
    FN_GL_POSTS(glCullFace, (GLenum mode), (mode)) \
    FN_GL_POSTS(glDeleteProgram, (GLuint program), (program)) \
    FN_GL_POSTS(glDeleteShader, (GLuint shader), (shader)) \
    FN_GL_POSTS(glDepthFunc, (GLenum func), (func)) \
    FN_GL_POSTS(glDepthMask, (GLboolean flag), (flag)) \
    FN_GL_POSTS(glDepthRangef, (GLfloat n, GLfloat f), (n, f)) \
    FN_GL_POSTS(glDetachShader, (GLuint program, GLuint shader), (program, shader)) \
    FN_GL_POSTS(glDisable, (GLenum cap), (cap)) \
    FN_GL_POSTS(glEnable, (GLenum cap), (cap)) \
    FN_GL_POSTS(glFlush, (void), ()) \
    FN_GL_POSTS(glFramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer), (target, attachment, renderbuffertarget, renderbuffer)) \
    FN_GL_POSTS(glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), (target, attachment, textarget, texture, level)) \
    FN_GL_POSTS(glFrontFace, (GLenum mode), (mode)) \
    FN_GL_WAITS(glGenBuffers, (GLsizei n, GLuint *buffers), (n, buffers)) \
    FN_GL_POSTS(glGenerateMipmap, (GLenum target), (target)) \
    FN_GL_WAITS(glGenFramebuffers, (GLsizei n, GLuint *framebuffers), (n, framebuffers)) \
    FN_GL_WAITS(glGenRenderbuffers, (GLsizei n, GLuint *renderbuffers), (n, renderbuffers)) \
    FN_GL_WAITS(glGenTextures, (GLsizei n, GLuint *textures), (n, textures)) \
    FN_GL_WAITS(glGetActiveAttrib, (GLuint program, GLuint index, GLsizei bufSize, GLsizei *length, GLint *size, GLenum *type, GLchar *name), (program, index, bufSize, length, size, type, name)) \
    FN_GL_WAITS(glGetActiveUniform, (GLuint program, GLuint index, GLsizei bufSize, GLsizei *length, GLint *size, GLenum *type, GLchar *name), (program, index, bufSize, length, size, type, name)) \
    FN_GL_WAITS(glGetAttachedShaders, (GLuint program, GLsizei maxCount, GLsizei *count, GLuint *shaders), (program, maxCount, count, shaders)) \
    FN_GL_RETURNS(GLint, glGetAttribLocation, (GLuint program, const GLchar *name), (program, name)) \
    FN_GL_WAITS(glGetBooleanv, (GLenum pname, GLboolean *data), (pname, data)) \
    FN_GL_WAITS(glGetBufferParameteriv, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    FN_GL_RETURNS(GLenum, glGetError, (void), ()) \
    FN_GL_WAITS(glGetFloatv, (GLenum pname, GLfloat *data), (pname, data)) \
    FN_GL_WAITS(glGetFramebufferAttachmentParameteriv, (GLenum target, GLenum attachment, GLenum pname, GLint *params), (target, attachment, pname, params)) \
    FN_GL_WAITS(glGetIntegerv, (GLenum pname, GLint *data), (pname, data)) \
    FN_GL_WAITS(glGetProgramiv, (GLuint program, GLenum pname, GLint *params), (program, pname, params)) \
    FN_GL_WAITS(glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei *length, GLchar *infoLog), (program, bufSize, length, infoLog)) \
    FN_GL_WAITS(glGetRenderbufferParameteriv, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    FN_GL_WAITS(glGetShaderiv, (GLuint shader, GLenum pname, GLint *params), (shader, pname, params)) \
    FN_GL_WAITS(glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *infoLog), (shader, bufSize, length, infoLog)) \
    FN_GL_WAITS(glGetShaderPrecisionFormat, (GLenum shadertype, GLenum precisiontype, GLint *range, GLint *precision), (shadertype, precisiontype, range, precision)) \
    FN_GL_WAITS(glGetShaderSource, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *source), (shader, bufSize, length, source)) \
    FN_GL_RETURNS(const GLubyte *, glGetString, (GLenum name), (name)) \
    FN_GL_WAITS(glGetTexParameterfv, (GLenum target, GLenum pname, GLfloat *params), (target, pname, params)) \
    FN_GL_WAITS(glGetTexParameteriv, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    FN_GL_WAITS(glGetUniformfv, (GLuint program, GLint location, GLfloat *params), (program, location, params)) \
    FN_GL_WAITS(glGetUniformiv, (GLuint program, GLint location, GLint *params), (program, location, params)) \
    FN_GL_RETURNS(GLint, glGetUniformLocation, (GLuint program, const GLchar *name), (program, name)) \
    FN_GL_WAITS(glGetVertexAttribfv, (GLuint index, GLenum pname, GLfloat *params), (index, pname, params)) \
    FN_GL_WAITS(glGetVertexAttribiv, (GLuint index, GLenum pname, GLint *params), (index, pname, params)) \
    FN_GL_WAITS(glGetVertexAttribPointerv, (GLuint index, GLenum pname, void **pointer), (index, pname, pointer)) \
    FN_GL_POSTS(glHint, (GLenum target, GLenum mode), (target, mode)) \
    FN_GL_RETURNS(GLboolean, glIsBuffer, (GLuint buffer), (buffer)) \
    FN_GL_RETURNS(GLboolean, glIsEnabled, (GLenum cap), (cap)) \
    FN_GL_RETURNS(GLboolean, glIsFramebuffer, (GLuint framebuffer), (framebuffer)) \
    FN_GL_RETURNS(GLboolean, glIsProgram, (GLuint program), (program)) \
    FN_GL_RETURNS(GLboolean, glIsRenderbuffer, (GLuint renderbuffer), (renderbuffer)) \
    FN_GL_RETURNS(GLboolean, glIsShader, (GLuint shader), (shader)) \
    FN_GL_RETURNS(GLboolean, glIsTexture, (GLuint texture), (texture)) \
    FN_GL_POSTS(glLineWidth, (GLfloat width), (width)) \
    FN_GL_POSTS(glLinkProgram, (GLuint program), (program)) \
    FN_GL_POSTS(glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units)) \
    FN_GL_WAITS(glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels), (x, y, width, height, format, type, pixels)) \
    FN_GL_POSTS(glReleaseShaderCompiler, (void), ()) \
    FN_GL_POSTS(glRenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), (target, internalformat, width, height)) \
    FN_GL_POSTS(glSampleCoverage, (GLfloat value, GLboolean invert), (value, invert)) \
    FN_GL_POSTS(glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    FN_GL_WAITS(glShaderBinary, (GLsizei count, const GLuint *shaders, GLenum binaryFormat, const void *binary, GLsizei length), (count, shaders, binaryFormat, binary, length)) \
    FN_GL_WAITS(glShaderSource, (GLuint shader, GLsizei count, const GLchar *const*string, const GLint *length), (shader, count, string, length)) \
    FN_GL_POSTS(glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
    FN_GL_POSTS(glStencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask), (face, func, ref, mask)) \
    FN_GL_POSTS(glStencilMask, (GLuint mask), (mask)) \
    FN_GL_POSTS(glStencilMaskSeparate, (GLenum face, GLuint mask), (face, mask)) \
    FN_GL_POSTS(glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass)) \
    FN_GL_POSTS(glStencilOpSeparate, (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass), (face, sfail, dpfail, dppass)) \
    FN_GL_POSTS(glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    FN_GL_WAITS(glTexParameterfv, (GLenum target, GLenum pname, const GLfloat *params), (target, pname, params)) \
    FN_GL_POSTS(glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    FN_GL_WAITS(glTexParameteriv, (GLenum target, GLenum pname, const GLint *params), (target, pname, params)) \
    FN_GL_POSTS(glUniform1f, (GLint location, GLfloat v0), (location, v0)) \
    FN_GL_POSTS(glUniform1i, (GLint location, GLint v0), (location, v0)) \
    FN_GL_POSTS(glUniform2f, (GLint location, GLfloat v0, GLfloat v1), (location, v0, v1)) \
    FN_GL_POSTS(glUniform2i, (GLint location, GLint v0, GLint v1), (location, v0, v1)) \
    FN_GL_POSTS(glUniform3f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2), (location, v0, v1, v2)) \
    FN_GL_POSTS(glUniform3i, (GLint location, GLint v0, GLint v1, GLint v2), (location, v0, v1, v2)) \
    FN_GL_POSTS(glUniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3), (location, v0, v1, v2, v3)) \
    FN_GL_POSTS(glUniform4i, (GLint location, GLint v0, GLint v1, GLint v2, GLint v3), (location, v0, v1, v2, v3)) \
    FN_GL_POSTS(glUseProgram, (GLuint program), (program)) \
    FN_GL_POSTS(glValidateProgram, (GLuint program), (program)) \
    FN_GL_POSTS(glVertexAttrib1f, (GLuint index, GLfloat x), (index, x)) \
    FN_GL_WAITS(glVertexAttrib1fv, (GLuint index, const GLfloat *v), (index, v)) \
    FN_GL_POSTS(glVertexAttrib2f, (GLuint index, GLfloat x, GLfloat y), (index, x, y)) \
    FN_GL_WAITS(glVertexAttrib2fv, (GLuint index, const GLfloat *v), (index, v)) \
    FN_GL_POSTS(glVertexAttrib3f, (GLuint index, GLfloat x, GLfloat y, GLfloat z), (index, x, y, z)) \
    FN_GL_WAITS(glVertexAttrib3fv, (GLuint index, const GLfloat *v), (index, v)) \
    FN_GL_POSTS(glVertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (index, x, y, z, w)) \
    FN_GL_WAITS(glVertexAttrib4fv, (GLuint index, const GLfloat *v), (index, v)) \
    FN_GL_POSTS(glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))


#endif
