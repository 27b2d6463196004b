; Hrum 3.5 depacker, size first.
;
; Part of zirp. You may use it in any production, commercial or not, under
; the zlib licence (zirp's LICENSE file), which follows:
;
; Copyright (c) 2026 the zirp developers
;
; This software is provided 'as-is', without any express or implied
; warranty. In no event will the authors be held liable for any damages
; arising from the use of this software.
;
; Permission is granted to anyone to use this software for any purpose,
; including commercial applications, and to alter it and redistribute it
; freely, subject to the following restrictions:
;
; 1. The origin of this software must not be misrepresented; you must not
;    claim that you wrote the original software. If you use this software
;    in a product, an acknowledgment in the product documentation would be
;    appreciated but is not required.
; 2. Altered source versions must be plainly marked as such, and must not be
;    misrepresented as being the original software.
; 3. This notice may not be removed or altered from any source distribution.
;
; Entry:    HL = first byte of the packed file, DE = where the result goes.
; Exit:     DE = one past the last byte written.
; Clobbers: AF, BC, HL, C'; with 16-bit groups also AF'. IX, IY and the
;           other alternate registers are left alone.
; Stack:    2 bytes besides the return address (the call that loads a
;           group, or the stream pointer for a copy); the ZX header adds 14
;           (its seven bytes, one push each).
; Size:     120 bytes (default layout); see the table below.
; Speed:    100.86 T-states per output byte (default layout); see below.
; ROM:      yes, no self-modifying code and no variables.
; Interrupts may stay enabled: nothing is kept below SP.
; Reads:    the packed stream strictly in order, nothing past its end; the
;           next bit group is loaded as soon as the last bit of the current
;           one is taken, so the depacker runs in place at the margin zirp
;           prints: the packed file ends that many bytes past the end of the
;           result. With the ZX header its first five bytes are kept on the
;           stack and written after the data at the end.
; Checks:   a length byte (matches of 16 bytes and more) must be 3 or more;
;           zirp writes 16 to 255 there.
;
; Switches: BITS16 0 = 8-bit groups, 1 = 16-bit groups (then BIGEND 1 =
;           high byte first); ZXHEADER 1 = the file starts with the ZX header
;           (16-bit little-endian groups only).
;
; The bit reservoir is A: the bits of one byte but its lowest, with a
; sentinel in the place of that bit, so A becomes zero when the lowest bit
; is asked for. That bit is kept in C' (the whole byte, shifted out by
; RR C), so the next byte is taken in the very step that hands out the last
; bit of the one before: a group is read as soon as its predecessor's last
; bit goes. With 16-bit groups the byte with the later bits waits in A' with
; carry clear; A' is the spent reservoir, with carry set, when none waits.
;
; The flag of a code is read in line. The two bits of p and of each length
; group go through a marker loop in line, one for all of them, which ends
; with carry clear, so the near and far displacements part on NC with no
; CCF; the three bits of a one-byte match and the four of a far
; displacement each through a marker loop of their own, in line too (no
; CALL and RET for them). A copy keeps its length in C and builds its
; source in HL after pushing the stream pointer, which it steps past the
; displacement byte when it pops it again.
; Where the time goes (16le, corpus): LDIR 15.2 %, the 2-bit reads about
; 19 % (70 T-states each, 64 939 of them), the group loads about 12 %.
; With the 2-bit reads unrolled (51 T-states) and the group's reset taken
; out of each read, the same decoder takes 123 bytes and runs at 96.98
; T/byte: in 120 bytes this one is the fastest found (the one instruction
; whose time would bring it under 100, LD B,0xFF at hrms_near, would need
; B = 0xFF on every path there).
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, interrupts off):
;   size:  16le = 120 bytes, 16le-zxh = 144, 8 = 113, 16be = 121
;   speed: 16le 100.86 T/byte, worst file 141.62 T/byte
;          (font_gdc_4fonts_4x768.bin, short matches throughout);
;          16le-zxh 101.07, 8 98.03, 16be 101.18

hrms_depack:
        IF ZXHEADER
        LD B,7                  ; the data's last five bytes and 0x10 0x10,
hrms_head:                      ; kept on the stack: in place they are
        LD A,(HL)               ; overwritten
        INC HL
        PUSH AF
        DJNZ hrms_head
        ENDIF
        CALL hrms_load
hrms_literal:
        LDI                     ; the first byte comes raw; then each literal
hrms_loop:
        ADD A,A                 ; the flag in line: a literal costs no call
        CALL Z,hrms_next
        JR C,hrms_literal
; 0 and two bits p, then for p = 3 2-bit groups g, read while the last was
; 3, four groups at most; one loop reads them all. B counts the values of 3
; read: 0xFF at first, so it is 0 after p and k - 1 at the k-th group.
; p = 0, 1, 2 are the matches of 1, 2, 3 bytes (length p + 1); after p = 3
; the length is 3 * groups + the last g (3 plus their sum), and a first
; group of 0 gives the length in a byte instead.
        LD B,0xFF
hrms_group:
        LD C,0x80               ; two bits with a marker, read in line
hrms_bits2:
        ADD A,A
        CALL Z,hrms_next
        RL C
        JR C,hrms_bits2         ; the marker leaves carry clear
        JP PO,hrms_last         ; Z: 0; parity even: 0 or 3
        JR Z,hrms_zero
        INC B
        BIT 2,B
        JR Z,hrms_group
        DEC B                   ; four groups of 3: g = 3 ends it
hrms_last:                      ; the last value read: after p, B = 0xFF
        INC B
        JR Z,hrms_pcase
hrms_sum:
        INC C                   ; g, then 3 for each group: the length, 4
        INC C                   ; to 15
        INC C
        DJNZ hrms_sum
; From the groups B = 0, so DEC B goes on to the displacement code; from
; hrms_pcase B = length - 1 and Z is the match of two bytes.
hrms_2plus:
        DEC B
        JR Z,hrms_near          ; 001: carry clear from the marker, the byte
        ADD A,A                 ; the displacement code: 0 and a byte (byte
        CALL Z,hrms_next        ; - 256), or 1, four bits h and a byte
hrms_near:
        LD B,0xFF
        JR NC,hrms_copy
        LD B,0x1F               ; four bits with a marker: B = 0xF0 + h
hrms_far:
        ADD A,A
        CALL Z,hrms_next
        RL B
        JR NC,hrms_far
; B = the high byte of the displacement, C = the length, the low byte next
; in the stream.
hrms_copy:
        PUSH HL
        LD L,(HL)
        LD H,B
hrms_add:
        ADD HL,DE
        LD B,0
        LDIR
        POP HL
        INC HL                  ; past the displacement byte
        JR hrms_loop
hrms_zero:                      ; a 0: p (B = 0xFF), the first group (B = 0)
        INC B                   ; or a later one; all but the first group go
        DJNZ hrms_last          ; on as the other last values
        LD C,(HL)               ; the length byte
        INC HL
        DEC C
hrms_pcase:                     ; C = length - 1: p, or the length byte - 1
        INC C                   ; the length; 0 from a length byte of 0 ends
        IF ZXHEADER
        JR Z,hrms_end
        ELSE
        RET Z
        ENDIF
        LD B,C                  ; the stream
        DJNZ hrms_2plus
        LD B,0x3F               ; 000: three bits with a marker, B = 0xF8 +
hrms_one:                       ; v, one byte from v - 8 back (C = 1)
        ADD A,A
        CALL Z,hrms_next
        RL B
        JR NC,hrms_one
        DEC HL                  ; no displacement byte to step over
        PUSH HL
        LD L,B
        LD H,0xFF
        JR hrms_add
        IF ZXHEADER
hrms_end:
        POP AF                  ; 0x10 0x10
        POP AF
        EX DE,HL                ; the five bytes from the stack, last first
        LD BC,5
        ADD HL,BC
        LD D,H
        LD E,L
hrms_tail:
        DEC HL
        POP AF
        LD (HL),A
        DEC C
        JR NZ,hrms_tail
        RET
        ENDIF
; Shifts bits into B until the marker bit, the highest set bit of B on entry,
; comes out into carry.
; The next bit in carry, called when A runs empty.
hrms_next:
        IF BITS16
        EX AF,AF'               ; the byte that waits, or the spent reservoir
        JR NC,hrms_use
hrms_load:
        LD A,(HL)
        INC HL
        IF BIGEND
        EX AF,AF'               ; the high byte came first
        LD A,(HL)
        INC HL
        OR A                    ; carry clear: it waits
        EX AF,AF'
        ELSE
        OR A                    ; the low byte came first, its bits later;
        EX AF,AF'               ; carry clear: it waits
        LD A,(HL)
        INC HL
        ENDIF
        ELSE
hrms_load:
        LD A,(HL)
        INC HL
        ENDIF
hrms_use:
        EXX                     ; the kept lowest bit of the byte before
        RR C
        LD C,A
        SET 0,A                 ; the sentinel, in place of the kept bit
        EXX
        RET
